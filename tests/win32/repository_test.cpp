// The repository panel in the Windows DLL's code: svn list's answer (written
// by the helper in svn's place) as items, folders first, and F3 on a file in
// the viewer from a temporary file that is gone afterwards.
#include <gtest/gtest.h>

#include "panel/repository_panel.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// The file entry stands before the folder, so the folders-first order checked below has to come
// from the panel and not from svn's answer. The script's own quotes are single because the XML
// needs double ones, and the last \\n reaches the helper as a backslash and an n.
constexpr char kList[] =
    "say '<?xml version=\"1.0\"?><lists><list path=\"svn://host/repo/trunk\">"
    "<entry kind=\"file\"><name>a b.c</name><size>12</size><commit revision=\"8\"><author>ann</author>"
    "<date>2024-05-01T10:00:00.000000Z</date></commit><lock><token>t</token><owner>bo</owner></lock></entry>"
    "<entry kind=\"dir\"><name>sub</name><commit revision=\"7\"><author>bo</author>"
    "<date>2024-04-30T09:00:00.000000Z</date></commit></entry>"
    "</list></lists>\\n'";

// A std::string must not be built from a null pointer, so a missing column or title becomes
// "(none)" and the comparison fails with readable text.
std::string Text(const char* text) { return text ? text : "(none)"; }

TEST(Win32Repository, ListsFoldersFirstAndF3ShowsTheFile) {
    TemporaryFolder tmp;
    ScopedVariable tmpVariable("TMP", tmp.Path());
    ScopedVariable svn("SVN", HelperPath());
    ScopedVariable script("QBHELPER_SCRIPT", kList);
    test::TestHost& host = test::TestHost::Get();
    host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
    FillHostContext(host.StartupInfo());

    auto repository = std::make_unique<RepositoryPanel>();
    repository->Folder = tmp.Path();
    repository->Root = "svn://host/repo";
    ASSERT_TRUE(ListInto(*repository, "svn://host/repo/trunk", "8"));
    const far::HANDLE panel = HandleOf(repository.get());
    far::PluginPanelItem* items = nullptr;
    int count = 0;
    // The array is in use until RepositoryFreeFindData near the end, which must get this same
    // pointer and count.
    EXPECT_EQ(RepositoryGetFindData(panel, &items, &count, 0), 1);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(items[0].FindData.cFileName, "sub");
    EXPECT_NE(items[0].FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_STREQ(items[1].FindData.cFileName, "a b.c");
    EXPECT_EQ(items[1].FindData.nFileSizeLow, 12u);
    // The columns are revision, commit author and lock owner. Here author and lock owner differ,
    // ann and bo, so swapped columns would show.
    ASSERT_EQ(items[1].CustomColumnNumber, 3);
    EXPECT_EQ(Text(items[1].CustomColumnData[0]), "8");
    EXPECT_EQ(Text(items[1].CustomColumnData[1]), "ann");
    EXPECT_EQ(Text(items[1].CustomColumnData[2]), "bo");
    far::OpenPluginInfo info{};
    RepositoryGetOpenPluginInfo(panel, &info);
    EXPECT_EQ(Text(info.PanelTitle), "SVN svn://host/repo/trunk@8");
    EXPECT_EQ(Text(info.CurDir), "svn://host/repo/trunk");

    // F3 with the cursor on the file: svn cat's answer in the viewer.
    test::PanelState shown;
    shown.plugin = true;
    shown.curDir = "svn://host/repo/trunk";
    shown.items.push_back({"..", true});
    shown.items.push_back({"sub", true});
    shown.items.push_back({"a b.c", false});
    // The index counts from 0 and includes "..", so 2 is "a b.c".
    shown.currentItem = 2;
    host.pluginPanel = shown;
    host.viewers.clear();
    // The helper plays the same script for whatever command it gets, so the viewer is given the
    // list XML again. That is why "<lists>" is looked for as the file's content.
    EXPECT_EQ(RepositoryProcessKey(panel, far::VK_F3, 0), 1);
    ASSERT_EQ(host.viewers.size(), 1u);
    // The title is the item's full address: the blank is escaped as %20 and the listed revision
    // follows the @.
    EXPECT_EQ(Text(host.viewers[0].title ? host.viewers[0].title->c_str() : nullptr),
              "svn://host/repo/trunk/a%20b.c@8");
    EXPECT_NE(host.viewers[0].content.find("<lists>"), std::string::npos);
    EXPECT_TRUE(RepositoryFreeFindData(panel, items, count));
    host.pluginPanel.reset();
    // The panel goes first, so that a temporary file it still held would be deleted before the
    // folder is checked.
    repository.reset();
    EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind";
}

}  // namespace
}  // namespace quibel::win32test
