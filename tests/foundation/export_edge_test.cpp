// The exports at the edge of the host's interface: records shorter than the
// plugin knows, and work that throws. Driven through the built library.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "tests/support/short_records_cases.hpp"
#include "tests/support/stopped_by_allocation.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

// Drives the built plugin through its exports with startup records of varying size and with memory
// allocations that fail during a call. The record tests load the plugin and hand the shared
// TestHost to common case lists. The allocation tests prepare a working copy and the host first,
// then pass each export call together with a predicate that recognises its failure answer. The
// count that comes back must be above zero, so a test cannot pass without a run having been
// stopped.
TEST(ExportEdge, StartupRecordsOfEverySizeAreReadOnlyAsFarAsTheyReach) {
    TestHost& host = TestHost::Get();
    host.Load();
    ExpectStartupRecordsReadAsFarAsTheyReach(host);
}

TEST(ExportEdge, StandardFunctionRecordsOfEverySizeAreReadOnlyAsFarAsTheyReach) {
    TestHost& host = TestHost::Get();
    host.Load();
    ExpectStandardFunctionRecordsReadAsFarAsTheyReach(host);
}

// Setup and the opening of the long-lived panel happen outside the failing runs, so a failure
// there is an ordinary test failure.
class ThrowingAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SVN", "/usr/bin/svn", 1);
        // The file in sub gives the panel a folder to enter, and the edit to a.c below gives it a
        // modified file.
        wc = sandbox.Checkout(sandbox.CreateRepository("repo", {{"a.c", "a\n"}, {"sub/b.c", "b\n"}}), "wc");
        WriteFile(wc + "/a.c", "changed\n");
        host.Load();
        host.SetActivePanel(PanelState::OfFolder(wc));
    }

    // The result of call is what failed receives, so call must return enough to tell a failed run
    // from a good one.
    template <class Call, class Failed>
    int WithEachAllocationFailing(Call call, Failed failed) {
        return RunsStoppedByFailingAllocation(host, call, failed);
    }

    far::HANDLE OpenPanel() {
        return host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>("svn:"));
    }

    SvnSandbox sandbox;
    // One host serves the whole process, so a panel left open would outlive its test.
    TestHost& host = TestHost::Get();
    std::string wc;
};

TEST_F(ThrowingAllocationTest, OpenFromThePluginsMenuAndTheCommandLine) {
    EXPECT_GT(WithEachAllocationFailing([&] { return host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0); },
                                        [](far::HANDLE answer) { return answer == far::INVALID_HANDLE_VALUE; }),
              0);
    EXPECT_GT(WithEachAllocationFailing(
                  [&] {
                      far::HANDLE panel = OpenPanel();
                      const bool opened = panel != far::INVALID_HANDLE_VALUE;
                      // A panel that did open is closed within the same run, so repeated runs do
                      // not pile up panels; the bool alone goes to the predicate.
                      if (opened) host.Plugin().ClosePlugin(panel);
                      return opened;
                  },
                  [](bool opened) { return !opened; }),
              0);
}

TEST_F(ThrowingAllocationTest, EveryPanelExport) {
    // One panel goes through all the runs below, so it must stay usable after each failed call.
    far::HANDLE panel = OpenPanel();
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);

    EXPECT_GT(WithEachAllocationFailing(
                  [&] {
                      far::PluginPanelItem* items = nullptr;
                      // Starts at -1 so that the zero expected after a failure has to be written
                      // by the plugin.
                      int count = -1;
                      const int found = host.Plugin().GetFindData(panel, &items, &count, 0);
                      if (found) host.Plugin().FreeFindData(panel, items, count);
                      else EXPECT_TRUE(items == nullptr && count == 0);
                      return found;
                  },
                  [](int found) { return found == 0; }),
              0);

    // The host's view of the panel: the items as the plugin gave them, the
    // cursor on the modified file.
    ASSERT_EQ(host.ShowPluginPanel(panel), 1);
    PanelState& view = *host.pluginPanel;
    for (std::size_t i = 0; i < view.items.size(); ++i)
        if (view.items[i].name.ends_with("a.c")) view.currentItem = static_cast<int>(i);

    // Nothing to answer with: the box alone tells.
    EXPECT_GT(WithEachAllocationFailing(
                  [&] {
                      far::OpenPluginInfo info{};
                      host.Plugin().GetOpenPluginInfo(panel, &info);
                      return 0;
                  },
                  [](int) { return true; }),
              0);
    EXPECT_GT(WithEachAllocationFailing(
                  [&] {
                      const int moved = host.Plugin().SetDirectory(panel, "sub", 0);
                      // The way back is not under test, so failures are switched off first.
                      // Returning to the top must then succeed, because the next run enters "sub"
                      // from there again.
                      FailingAllocation::Disarm();
                      if (moved) { EXPECT_EQ(host.Plugin().SetDirectory(panel, "..", 0), 1); }
                      return moved;
                  },
                  [](int moved) { return moved == 0; }),
              0);
    // F3 opens the item's quick menu (escaped here). A key whose work failed
    // is still taken, so that the host does nothing of its own with it.
    EXPECT_GT(WithEachAllocationFailing([&] { return host.Plugin().ProcessKey(panel, far::VK_F3, 0); },
                                        [](int taken) { return taken == 1; }),
              0);
    host.Plugin().ClosePlugin(panel);
}

}  // namespace
}  // namespace quibel::test
