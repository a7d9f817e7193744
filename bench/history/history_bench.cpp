// The history panel against the svn it waits for, on a repository of 10,000
// revisions:
//   the first screen (OpenPlugin and GetFindData through the test host and
//   the built plugin) against `svn log --xml -v -l 100` of the same URL with
//   its output in a file (goal: at most 1.10);
//   reading the next hundred (End at the end of the list; the host's
//   GetFindData after it printed apart) against `svn log --xml -v -r NEXT:1 -l 100` alone (goal: at most 1.0);
//   what the panel holds for 100, 1,000 and 10,000 revisions (its heap,
//   counted by the allocator, with the host's items out) against the item
//   array the host receives (goal: below 2 times).
// Prints the best of several rounds; never fails on the figures.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.hpp"
#include "bench/direct_start.hpp"
#include "bench/heap_use.hpp"
#include "services/host_context.hpp"
#include "tests/support/history_repository.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace {

using quibel::bench::BestSeconds;
using quibel::bench::HeapInUse;
using quibel::bench::PrintRatio;
using namespace quibel::test;

constexpr int kRevisions = 10000;

class History {
public:
    History(TestHost& host, const std::string& url) : host_(host) {
        host.SetActivePanel(PanelState{far::PTYPE_FILEPANEL, false, "/", {}, 0, 2});
        const std::string command = "log " + url;
        handle_ = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>(command.c_str()));
        if (handle_ == far::INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "the history of %s did not open\n", url.c_str());
            std::exit(1);
        }
    }
    ~History() { host_.Plugin().ClosePlugin(handle_); }
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // GetFindData through the host's view of the panel, with the cursor on
    // the last item.
    int List() {
        int count = 0;
        host_.ShowPluginPanel(handle_, [&](const far::PluginPanelItem*, int given) { count = given; });
        host_.pluginPanel->currentItem = static_cast<int>(host_.pluginPanel->items.size()) - 1;
        return count;
    }
    // The plugin's item array, kept out until Free.
    void Hold() { host_.Plugin().GetFindData(handle_, &items_, &count_, 0); }
    void Free() {
        if (items_) host_.Plugin().FreeFindData(handle_, items_, count_);
        items_ = nullptr;
    }
    void End() { host_.Plugin().ProcessKey(handle_, far::VK_END, 0); }

private:
    TestHost& host_;
    far::HANDLE handle_ = nullptr;
    far::PluginPanelItem* items_ = nullptr;
    int count_ = 0;
};

}  // namespace

int main() {
    setenv("SVN", "/usr/bin/svn", 1);
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    host.Load();
    quibel::FillHostContext(host.StartupInfo());
    std::printf("making a repository of %d revisions...\n", kRevisions);
    const std::string repository = sandbox.Root() + "/long";
    LoadRepository(repository, LongHistory(kRevisions));
    const std::string url = "file://" + repository;
    const std::string output = sandbox.Root() + "/log.xml";

    std::printf("%d revisions: the first screen (goal <= 1.10)\n", kRevisions);
    const std::vector<std::string> first = {"/usr/bin/svn", "log", "--xml", "-v", "-l", "100", url};
    double direct = 1e9, panel = 1e9;
    for (int round = 0; round < 21; ++round) {
        direct = std::min(direct, BestSeconds(1, [&] { quibel::bench::RunWithOutputInFile(first, output); }));
        panel = std::min(panel, BestSeconds(1, [&] {
                             History history(host, url);
                             history.List();
                         }));
        host.runningDialogs.clear();
    }
    PrintRatio("  svn log -l 100 against the first screen", "svn", direct, "panel", panel);

    std::printf("the next hundred (goal <= 1.0)\n");
    double pageDirect = 1e9, pagePanel = 1e9, relist = 1e9;
    {
        History history(host, url);
        history.List();
        for (int round = 0; round < 21; ++round) {
            const std::int64_t next = kRevisions - 100 * (round + 1);
            const std::vector<std::string> page = {
                "/usr/bin/svn", "log", "--xml", "-v", "-r", std::to_string(next) + ":1", "-l", "100", url};
            pageDirect =
                std::min(pageDirect, BestSeconds(1, [&] { quibel::bench::RunWithOutputInFile(page, output); }));
            pagePanel = std::min(pagePanel, BestSeconds(1, [&] { history.End(); }));
            relist = std::min(relist, BestSeconds(1, [&] { history.List(); }));
            host.runningDialogs.clear();
        }
    }
    PrintRatio("  svn log -r NEXT:1 -l 100 against End", "svn", pageDirect, "panel", pagePanel);
    std::printf("  the host's listing of up to %d revisions after it: %.3f ms\n", 100 * 22, relist * 1000);

    std::printf("what the panel holds against its item array (goal < 2)\n");
    for (int target : {100, 1000, 10000}) {
        // The panel's heap is what goes when it closes: the host's own
        // copies of the items stay on both sides of the difference.
        auto history = std::make_unique<History>(host, url);
        int count = history->List();
        while (count < target) {
            history->End();
            count = history->List();
            host.runningDialogs.clear();
        }
        malloc_trim(0);
        const std::size_t held = HeapInUse();
        history->Hold();
        const std::size_t withItems = HeapInUse();
        history->Free();
        history.reset();
        malloc_trim(0);
        const std::size_t closed = HeapInUse();
        const double items = static_cast<double>(count) * sizeof(far::PluginPanelItem);
        const auto kilobytes = [closed](std::size_t bytes) { return static_cast<double>(bytes - closed) / 1024; };
        std::printf(
            "  %6d revisions: items %8.1f KB, the panel holds %8.1f KB (%.2f times), with the items out "
            "%8.1f KB (%.2f times)\n",
            count, items / 1024, kilobytes(held), kilobytes(held) * 1024 / items, kilobytes(withItems),
            kilobytes(withItems) * 1024 / items);
    }
    return 0;
}
