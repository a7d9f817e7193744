// The repository panel against the svn it waits for, on a folder of 10,000
// entries served by svnserve:
//   going into the folder (SetDirectory and GetFindData through the test
//   host and the built plugin) against `svn list --xml URL` with its output
//   in a file (goal: at most 1.10);
//   what the panel holds for the listing (its heap, counted by the
//   allocator) against the item array the host receives (goal: below 2
//   times).
// Prints the best of several rounds; never fails on the figures.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.hpp"
#include "bench/direct_start.hpp"
#include "bench/heap_use.hpp"
#include "services/host_context.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/svn_servers.hpp"
#include "tests/support/test_host.hpp"

namespace {

using quibel::bench::BestSeconds;
using quibel::bench::HeapInUse;
using quibel::bench::PrintRatio;
using namespace quibel::test;

// Files are numbered from 0 to 9999, and the text of each is its own number and a line end, so
// entry 42 is "big/entry number 42.txt" holding "42".
constexpr int kEntries = 10000;

}  // namespace

int main() {
    setenv("SVN", "/usr/bin/svn", 1);
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    host.Load();
    quibel::FillHostContext(host.StartupInfo());
    std::printf("making a folder of %d entries...\n", kEntries);
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < kEntries; ++i)
        files.emplace_back("big/entry number " + std::to_string(i) + ".txt", std::to_string(i) + "\n");
    sandbox.CreateRepository("repo", files);
    SvnServe serve(sandbox.Root(), {}, "read");
    const std::string url = serve.Url("repo");
    const std::string output = sandbox.Root() + "/list.xml";

    host.SetActivePanel(PanelState{far::PTYPE_FILEPANEL, false, "/", {}, 0, 2});
    // OpenPlugin takes the address of the command-line text as an integer, so url has to stay
    // alive for the call. INVALID_HANDLE_VALUE means that no panel was opened, and there is
    // nothing to measure.
    const far::HANDLE panel =
        host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>(url.c_str()));
    if (panel == far::INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%s did not open\n", url.c_str());
        return 1;
    }

    std::printf("%d entries over svnserve: the listing (goal <= 1.10)\n", kEntries);
    const std::vector<std::string> list = {"/usr/bin/svn", "list", "--xml", url + "/big"};
    // The starting values are far above a real time in seconds, so the first round's figures
    // replace them through std::min.
    double direct = 1e9, listed = 1e9, entered = 1e9, findData = 1e9;
    int count = 0;
    // Every round takes all four times one after another and keeps the smallest of each, so a slow
    // spell of the machine costs some rounds and not one side of the ratio.
    for (int round = 0; round < 11; ++round) {
        direct = std::min(direct, BestSeconds(1, [&] { quibel::bench::RunWithOutputInFile(list, output); }));
        listed =
            std::min(listed, BestSeconds(1, [&] {
                         host.Plugin().SetDirectory(panel, "big", 0);
                         host.ShowPluginPanel(panel, [&](const far::PluginPanelItem*, int given) { count = given; });
                     }));
        // The panel is inside "big" after the listing. It goes up again outside the timed part,
        // since the next step has to enter "big" anew from the root.
        host.Plugin().SetDirectory(panel, "..", 0);
        entered = std::min(entered, BestSeconds(1, [&] { host.Plugin().SetDirectory(panel, "big", 0); }));
        // The panel still stands in "big" from the step before, so this times the making and
        // freeing of the item array without going into the folder again.
        findData = std::min(findData, BestSeconds(1, [&] {
                                far::PluginPanelItem* given = nullptr;
                                int number = 0;
                                host.Plugin().GetFindData(panel, &given, &number, 0);
                                host.Plugin().FreeFindData(panel, given, number);
                            }));
        host.Plugin().SetDirectory(panel, "..", 0);
        host.runningDialogs.clear();
    }
    PrintRatio("  svn list --xml against the panel's listing", "svn", direct, "panel", listed);
    PrintRatio("  svn list --xml against going into the folder alone (svn and its reading)", "svn", direct, "panel",
               entered);
    std::printf("  of which the plugin's GetFindData and FreeFindData: %.3f ms; the rest is the test host's copy\n",
                findData * 1000);
    std::printf("  items listed: %d\n", count);

    std::printf("what the panel holds against its item array (goal < 2)\n");
    // Free memory goes back to the system before both readings. The first is taken with the panel
    // at the root, so the difference is what going into "big" adds.
    malloc_trim(0);
    const std::size_t before = HeapInUse();
    host.Plugin().SetDirectory(panel, "big", 0);
    malloc_trim(0);
    const std::size_t held = HeapInUse();
    far::PluginPanelItem* items = nullptr;
    int given = 0;
    host.Plugin().GetFindData(panel, &items, &given, 0);
    // Read while the array is still out: this figure holds the panel's own data and the items
    // together, and FreeFindData has to come after it.
    const std::size_t withItems = HeapInUse();
    host.Plugin().FreeFindData(panel, items, given);
    // Counts the item structures alone, without other memory that belongs to them.
    const double array = static_cast<double>(given) * sizeof(far::PluginPanelItem);
    // Gives the growth since the first reading: 1,048,576 bytes above it give 1024 KB. The ratios
    // below multiply by 1024 again to compare bytes with bytes.
    const auto kilobytes = [before](std::size_t bytes) { return static_cast<double>(bytes - before) / 1024; };
    std::printf(
        "  %d entries: items %8.1f KB, the panel holds %8.1f KB (%.2f times), with the items out %8.1f KB "
        "(%.2f times the items)\n",
        given, array / 1024, kilobytes(held), kilobytes(held) * 1024 / array, kilobytes(withItems),
        kilobytes(withItems) * 1024 / array);
    host.Plugin().ClosePlugin(panel);
    return 0;
}
