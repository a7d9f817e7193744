// The exports on Windows: the built DLL registers through the test host; at
// the edge of the host's interface, records shorter than the plugin knows,
// given to the built DLL, and an allocation that fails in the work of each
// export. The DLL carries a C++ runtime of its own, whose allocation no test
// can reach: the failing allocations are met by the same export code built
// into this program, where the seam replaces operator new.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "panel/panel_entry.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/short_records_cases.hpp"
#include "tests/support/stopped_by_allocation.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

// The exports as this program holds them (plugin/exports.cpp).
extern "C" {
void SetStartupInfo(const far::PluginStartupInfo* info);
far::HANDLE OpenPlugin(int openFrom, far::intptr item);
void ClosePlugin(far::HANDLE plugin);
int GetFindData(far::HANDLE plugin, far::PluginPanelItem** items, int* itemsNumber, int opMode);
void FreeFindData(far::HANDLE plugin, far::PluginPanelItem* items, int itemsNumber);
void GetOpenPluginInfo(far::HANDLE plugin, far::OpenPluginInfo* info);
int SetDirectory(far::HANDLE plugin, const char* dir, int opMode);
int ProcessKey(far::HANDLE plugin, int key, unsigned controlState);
}

namespace quibel::win32test {
namespace {

TEST(Win32Plugin, RegistersThroughTheTestHost) {
    test::TestHost& host = test::TestHost::Get();
    host.Load(PluginPath());
    ASSERT_NE(host.Plugin().GetPluginInfo, nullptr);
    EXPECT_EQ(host.Plugin().GetMinFarVersion(), 326);
    far::PluginInfo info{};
    host.Plugin().GetPluginInfo(&info);
    EXPECT_EQ(info.StructSize, static_cast<int>(sizeof(far::PluginInfo)));
    ASSERT_EQ(info.PluginMenuStringsNumber, 1);
    EXPECT_STREQ(info.PluginMenuStrings[0], "Quibel: Subversion");
    EXPECT_STREQ(info.CommandPrefix, "svn");
}

TEST(Win32ExportEdge, RecordsOfEverySizeAreReadOnlyAsFarAsTheyReach) {
    test::TestHost& host = test::TestHost::Get();
    host.Load(PluginPath());
    test::ExpectStartupRecordsReadAsFarAsTheyReach(host);
    test::ExpectStandardFunctionRecordsReadAsFarAsTheyReach(host);
}

constexpr char kStatus[] =
    "say '<?xml version=\"1.0\"?><status><target path=\".\">"
    "<entry path=\"a.c\"><wc-status item=\"modified\" props=\"none\" revision=\"7\"></wc-status></entry>"
    "<entry path=\"sub\"><wc-status item=\"normal\" props=\"none\" revision=\"7\"></wc-status></entry>"
    "</target></status>\\n'";

class Win32ThrowingAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::MakeFolder(work.File(".svn")).ok());
        ASSERT_TRUE(platform::MakeFolder(work.File("sub")).ok());
        WriteBytes(work.File("a.c"), "int a;\r\n");
        host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
        const far::PluginStartupInfo info = host.StartupInfo();
        SetStartupInfo(&info);
        host.SetActivePanel(test::PanelState{far::PTYPE_FILEPANEL, false, work.Path(), {}, 0, 2});
    }

    template <class Call, class Failed>
    int WithEachAllocationFailing(Call call, Failed failed) {
        return test::RunsStoppedByFailingAllocation(host, call, failed);
    }

    TemporaryFolder tmp;
    TemporaryFolder work;
    ScopedVariable tmpVariable{"TMP", tmp.Path()};
    ScopedVariable svn{"SVN", HelperPath()};
    ScopedVariable script{"QBHELPER_SCRIPT", kStatus};
    test::TestHost& host = test::TestHost::Get();
};

TEST_F(Win32ThrowingAllocation, EachExportSaysItAndAnswersItsFailure) {
    const auto commandLine = reinterpret_cast<far::intptr>("svn:");
    EXPECT_GT(WithEachAllocationFailing(
                  [&] {
                      far::HANDLE panel = OpenPlugin(far::OPEN_COMMANDLINE, commandLine);
                      const bool opened = panel != far::INVALID_HANDLE_VALUE;
                      if (opened) ClosePlugin(panel);
                      return opened;
                  },
                  [](bool opened) { return !opened; }),
              0);

    far::HANDLE panel = OpenPlugin(far::OPEN_COMMANDLINE, commandLine);
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
    EXPECT_GT(WithEachAllocationFailing(
                  [&] {
                      far::PluginPanelItem* items = nullptr;
                      int count = -1;
                      const int found = GetFindData(panel, &items, &count, 0);
                      if (found) FreeFindData(panel, items, count);
                      else EXPECT_TRUE(items == nullptr && count == 0);
                      return found;
                  },
                  [](int found) { return found == 0; }),
              0);
    EXPECT_GT(WithEachAllocationFailing(
                  [&] {
                      far::OpenPluginInfo info{};
                      GetOpenPluginInfo(panel, &info);
                      return 0;
                  },
                  [](int) { return true; }),
              0);
    EXPECT_GT(WithEachAllocationFailing(
                  [&] {
                      const int moved = SetDirectory(panel, "sub", 0);
                      test::FailingAllocation::Disarm();
                      if (moved) { EXPECT_EQ(SetDirectory(panel, "..", 0), 1); }
                      return moved;
                  },
                  [](int moved) { return moved == 0; }),
              0);
    ClosePlugin(panel);
    EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind";
}

}  // namespace
}  // namespace quibel::win32test
