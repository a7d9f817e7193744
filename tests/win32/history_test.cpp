// The history panel in the Windows DLL's code: svn log's answer (written by
// the helper in svn's place) as revisions, and Enter on one as its paths.
#include <gtest/gtest.h>

#include "panel/history_panel.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

constexpr char kLog[] =
    "say '<?xml version=\"1.0\"?><log>"
    "<logentry revision=\"8\"><author>ann</author><date>2024-05-01T10:00:00.000000Z</date><paths>"
    "<path action=\"M\" kind=\"file\">/trunk/a b.c</path></paths><msg>Second\\nline two</msg></logentry>"
    "<logentry revision=\"7\"><author>bo</author><date>2024-04-30T09:00:00.000000Z</date><paths>"
    "<path action=\"A\" kind=\"dir\" copyfrom-path=\"/trunk\" copyfrom-rev=\"6\">/branches/x</path>"
    "<path action=\"D\" kind=\"file\">/trunk/old.c</path></paths><msg>Branch</msg></logentry>"
    "</log>\\n'";

std::string Text(const char* text) { return text ? text : "(none)"; }

struct Listing {
    far::PluginPanelItem* items = nullptr;
    int count = 0;
};

TEST(Win32History, ListsTheRevisionsAndEnterListsARevisionsPaths) {
    TemporaryFolder tmp;
    ScopedVariable tmpVariable("TMP", tmp.Path());
    ScopedVariable svn("SVN", HelperPath());
    ScopedVariable script("QBHELPER_SCRIPT", kLog);
    test::TestHost& host = test::TestHost::Get();
    host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
    FillHostContext(host.StartupInfo());

    std::unique_ptr<HistoryPanel> history = OpenHistory("svn://host/repo", "", tmp.Path());
    ASSERT_NE(history, nullptr);
    const far::HANDLE panel = HandleOf(history.get());
    Listing revisions;
    EXPECT_EQ(HistoryGetFindData(panel, &revisions.items, &revisions.count, 0), 1);
    ASSERT_EQ(revisions.count, 2);
    EXPECT_STREQ(revisions.items[0].FindData.cFileName, "8");
    EXPECT_EQ(Text(revisions.items[0].Description), "Second\nline two");
    ASSERT_EQ(revisions.items[0].CustomColumnNumber, 3);
    EXPECT_EQ(Text(revisions.items[0].CustomColumnData[0]), "ann");
    EXPECT_EQ(Text(revisions.items[0].CustomColumnData[2]), "Second");
    EXPECT_EQ(Text(revisions.items[1].CustomColumnData[1]), "2");
    EXPECT_NE(revisions.items[1].FindData.ftLastWriteTime.dwHighDateTime, 0u);

    ASSERT_EQ(HistorySetDirectory(panel, "7", 0), 1);
    Listing paths;
    EXPECT_EQ(HistoryGetFindData(panel, &paths.items, &paths.count, 0), 1);
    EXPECT_TRUE(HistoryFreeFindData(panel, revisions.items, revisions.count));
    ASSERT_EQ(paths.count, 2);
    EXPECT_STREQ(paths.items[0].FindData.cFileName, "/branches/x");
    EXPECT_EQ(paths.items[0].FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY,
              far::DWORD{far::FILE_ATTRIBUTE_DIRECTORY});
    EXPECT_EQ(Text(paths.items[0].CustomColumnData[0]), "A");
    EXPECT_EQ(Text(paths.items[0].Description), "/trunk@6");
    EXPECT_EQ(Text(paths.items[1].CustomColumnData[0]), "D");
    far::OpenPluginInfo info{};
    HistoryGetOpenPluginInfo(panel, &info);
    EXPECT_EQ(Text(info.CurDir), "7");
    ASSERT_EQ(HistorySetDirectory(panel, "..", 0), 1);
    EXPECT_TRUE(HistoryFreeFindData(panel, paths.items, paths.count));
    HistoryGetOpenPluginInfo(panel, &info);
    EXPECT_EQ(Text(info.CurDir), "");
    history.reset();
    EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind";
}

}  // namespace
}  // namespace quibel::win32test
