// The panel's listing against the svn it waits for.
//   A working-copy folder of 10,000 files, 1,000 of them modified. GetFindData
//   (and FreeFindData) through the test host and the built plugin, against
//   svn status -N run directly in the same folder with its output in a file.
// Prints the best of several rounds of each and the ratio; the goal is at
// most 1.10.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.hpp"
#include "bench/direct_start.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace {

using quibel::bench::Clock;
using quibel::bench::Seconds;
using namespace quibel::test;

constexpr int kFiles = 10000;
constexpr int kModified = 1000;
constexpr int kRounds = 15;

std::string FileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%05d.c", i);
    return name;
}

void RunSvnStatusDirectly(const std::string& folder, const std::string& outputFile) {
    quibel::bench::RunWithOutputInFile({"/usr/bin/svn", "status", "-N"}, outputFile, folder);
}

// The same command through the plugin's runner alone (its own copy, linked
// in), to tell the runner's share from the listing's.
void RunSvnStatusThroughRun(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) return;
    quibel::SvnCommand command;
    command.AppendText(" status -N");
    auto capture = quibel::TemporaryFile::Create();
    if (!capture || !command.Run(capture->Path()).Succeeded()) std::fprintf(stderr, "run failed\n");
}

std::string MakeLargeWorkingCopy(SvnSandbox& sandbox) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < kFiles; ++i) files.emplace_back(FileName(i), "line\n");
    const std::string url = sandbox.CreateRepository("big", files);
    const std::string wc = sandbox.Checkout(url, "wc");
    for (int i = 0; i < kFiles; i += kFiles / kModified) WriteFile(wc + "/" + FileName(i), "line\nchanged\n");
    return wc;
}

}  // namespace

int main() {
    setenv("SVN", "/usr/bin/svn", 1);
    SvnSandbox sandbox;
    std::printf("making a working copy of %d files, %d modified...\n", kFiles, kModified);
    const std::string wc = MakeLargeWorkingCopy(sandbox);

    TestHost& host = TestHost::Get();
    host.Load();
    host.SetActivePanel(PanelState{far::PTYPE_FILEPANEL, false, wc, {}, 0, 2});
    far::HANDLE panel = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>("svn:"));
    if (panel == far::INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "the panel did not open\n");
        return 1;
    }

    quibel::FillHostContext(host.StartupInfo());
    const std::string output = sandbox.Root() + "/status.txt";
    double direct = 1e9, runner = 1e9, listing = 1e9;
    int items = 0, modified = 0;
    // Alternating rounds, so that both see the same state of the caches.
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        RunSvnStatusDirectly(wc, output);
        direct = std::min(direct, Seconds(Clock::now() - start));

        start = Clock::now();
        RunSvnStatusThroughRun(wc);
        runner = std::min(runner, Seconds(Clock::now() - start));

        start = Clock::now();
        far::PluginPanelItem* list = nullptr;
        host.Plugin().GetFindData(panel, &list, &items, 0);
        modified = 0;
        for (int i = 0; i < items; ++i) modified += list[i].UserData == 'M';
        host.Plugin().FreeFindData(panel, list, items);
        listing = std::min(listing, Seconds(Clock::now() - start));
        host.runningDialogs.clear();
        host.callLog.clear();
        host.controls.clear();
    }
    host.Plugin().ClosePlugin(panel);

    std::printf("items listed %d, modified %d\n", items, modified);
    std::printf("svn status -N, %d files, %d modified\n", kFiles, kModified);
    std::printf("  direct %8.3f s   through Run %8.3f s   ratio %.3f (the runner's share)\n", direct, runner,
                runner / direct);
    std::printf("  direct %8.3f s   through GetFindData %8.3f s   ratio %.3f (goal <= 1.10)\n", direct, listing,
                listing / direct);
    return 0;
}
