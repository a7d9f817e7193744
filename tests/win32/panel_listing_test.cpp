// The working-copy panel's listing on Windows: the Win32 file search gives
// the entries, svn's XML status their states. The helper stands in for svn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "operations/operations_menu.hpp"
#include "panel/panel_entry.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/child_environment.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/sqlite_database.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// The entries differ on purpose: a.c alone has an author, gone.c has no file on disk, and "b
// c.txt" has no revision. They are not in name order, while the rows expected below are.
constexpr char kStatus[] =
    "say '<?xml version=\"1.0\"?><status><target path=\".\">"
    "<entry path=\"a.c\"><wc-status item=\"modified\" props=\"none\" revision=\"7\"><commit revision=\"5\">"
    "<author>ann</author></commit></wc-status></entry>"
    "<entry path=\"gone.c\"><wc-status item=\"deleted\" props=\"none\" revision=\"7\"></wc-status></entry>"
    "<entry path=\"sub\"><wc-status item=\"normal\" props=\"none\" revision=\"7\"></wc-status></entry>"
    "<entry path=\"b c.txt\"><wc-status item=\"unversioned\" props=\"none\"></wc-status></entry>"
    "</target></status>\\n'";

// Makes a null column comparable: building a std::string from a null pointer is undefined, so it
// is shown as "(none)".
std::string Text(const char* text) { return text ? text : "(none)"; }

// svn is the helper answering kStatus in a working copy in work; the
// temporary files go to a folder of their own, which must be empty again at
// the end.
class Win32PanelListing : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind"; }

    // The entries kStatus speaks of that the disk holds, however long the
    // folder's path.
    static void MakeWorkingCopy(const std::string& folder) {
        ASSERT_TRUE(MakeFolderOfAnyLength(platform::JoinPath(folder, ".svn")));
        ASSERT_TRUE(MakeFolderOfAnyLength(platform::JoinPath(folder, "sub")));
        WriteBytes(platform::JoinPath(folder, "a.c"), "int a;\r\n");
        WriteBytes(platform::JoinPath(folder, "b c.txt"), "notes\r\n");
    }

    // The working-copy panel, opened from a file panel showing folder.
    static far::HANDLE OpenPanelFrom(const std::string& folder) {
        test::TestHost& host = test::TestHost::Get();
        host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
        FillHostContext(host.StartupInfo());
        host.SetActivePanel(test::PanelState{far::PTYPE_FILEPANEL, false, folder, {}, 0, 2});
        return OpenWorkingCopyPanel();
    }

    TemporaryFolder tmp;
    TemporaryFolder work;  // made before TMP names tmp
    ScopedVariable tmpVariable{"TMP", tmp.Path()};
    ScopedVariable svn{"SVN", HelperPath()};
    ScopedVariable script{"QBHELPER_SCRIPT", kStatus};
};

TEST_F(Win32PanelListing, FileSearchEntriesCarryTheirStatus) {
    MakeWorkingCopy(work.Path());
    far::HANDLE panel = OpenPanelFrom(work.Path());
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);

    far::PluginPanelItem* items = nullptr;
    int count = 0;
    EXPECT_EQ(PanelGetFindData(panel, &items, &count, 0), 1);
    ASSERT_EQ(count, 4);
    struct Expected {
        const char* name;
        const char* description;
        const char* revision;
        far::DWORD directory;
        std::uint32_t size;
    };
    const Expected expected[] = {
        {"a.c", "Modified", "7", 0, 8},
        {"b c.txt", "Unversioned", "(none)", 0, 7},
        {"gone.c", "Deleted", "7", 0, 0},
        {"sub", "Normal", "7", far::FILE_ATTRIBUTE_DIRECTORY, 0},
    };
    for (int i = 0; i < count; ++i) {
        const far::PluginPanelItem& item = items[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(std::string(item.FindData.cFileName), platform::JoinPath(work.Path(), expected[i].name));
        EXPECT_EQ(Text(item.Description), expected[i].description);
        ASSERT_EQ(item.CustomColumnNumber, 6);
        EXPECT_EQ(Text(item.CustomColumnData[1]), expected[i].revision);
        EXPECT_EQ(Text(item.CustomColumnData[5]), "(none)") << "in no changelist";
        EXPECT_EQ(item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY, expected[i].directory);
        EXPECT_EQ(item.FindData.nFileSizeLow, expected[i].size);
        if (std::string(expected[i].name) != "gone.c") { EXPECT_NE(item.FindData.ftLastWriteTime.dwHighDateTime, 0u); }
    }
    EXPECT_EQ(Text(items[0].CustomColumnData[3]), "ann");
    EXPECT_EQ(items[0].FindData.dwFileAttributes & far::FILE_ATTRIBUTE_COMPRESSED,
              far::DWORD{far::FILE_ATTRIBUTE_COMPRESSED});
    PanelFreeFindData(panel, items, count);
    ClosePanel(panel);
}

// The host's folder field takes no path beyond MAX_PATH: the panel gets
// there by moving, and lists what lies there with svn's states.
TEST_F(Win32PanelListing, AFolderBeyondMaxPathIsListedWithItsStatus) {
    const std::string deep = MakeDeepFolder(work.Path(), 400, std::string(60, 'w'));
    ASSERT_NE(deep, "");
    MakeWorkingCopy(deep);
    far::HANDLE panel = OpenPanelFrom(work.Path());
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(PanelSetDirectory(panel, deep.c_str(), 0), 1);

    far::PluginPanelItem* items = nullptr;
    int count = 0;
    EXPECT_EQ(PanelGetFindData(panel, &items, &count, 0), 1);
    std::vector<std::string> listed;
    for (int i = 0; i < count; ++i)
        listed.push_back(std::string(items[i].FindData.cFileName) + ": " + Text(items[i].Description) + " " +
                         std::to_string(items[i].FindData.nFileSizeLow));
    // Full paths do not fit the items: they carry their bare names.
    EXPECT_EQ(listed, (std::vector<std::string>{"a.c: Modified 8", "b c.txt: Unversioned 7", "gone.c: Deleted 0",
                                                "sub: Normal 0"}));
    PanelFreeFindData(panel, items, count);
    ClosePanel(panel);
}

// A working copy's database the system cannot read (no SQLite under wine;
// on Windows, one that is no database) sends the listing to svn.
TEST_F(Win32PanelListing, AnUnreadableDatabaseListsThroughSvn) {
    MakeWorkingCopy(work.Path());
    WriteBytes(work.File(".svn\\wc.db"), "not a database");
    if (!platform::Database::Available()) {
        const auto opened = platform::Database::OpenReadOnly(work.File(".svn\\wc.db"), std::chrono::milliseconds(10));
        ASSERT_FALSE(opened.ok());
        EXPECT_NE(opened.error().Describe().find("no SQLite"), std::string::npos);
    }
    far::HANDLE panel = OpenPanelFrom(work.Path());
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
    far::PluginPanelItem* items = nullptr;
    int count = 0;
    EXPECT_EQ(PanelGetFindData(panel, &items, &count, 0), 1);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(Text(items[0].Description), "Modified");
    EXPECT_EQ(Text(items[2].Description), "Deleted");
    PanelFreeFindData(panel, items, count);
    ClosePanel(panel);
}

// A name the code page lacks a character of, beside a.txt: the search's
// spelling of it ("?" for what is lacking) names no file, so the panel shows
// it as a name svn cannot read, and svn's own record of it (in UTF-8) makes
// no row. An operation on it never reaches a.txt.
TEST_F(Win32PanelListing, ANameTheCodePageLacksNamesNoOtherFile) {
    if (platform::ChildNameReader().AsUtf8("caf\xE9") != "caf\xC3\xA9") GTEST_SKIP() << "a code page other than 1252";
    test::TestHost& host = test::TestHost::Get();
    struct Case {
        const wchar_t* disk;
        const char* svnName;  // UTF-8
    };
    // One with a look-alike in the code page, one with nothing there.
    const Case cases[] = {{L"\u0101.txt", "\xC4\x81.txt"}, {L"\u65e5.txt", "\xE6\x97\xA5.txt"}};
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.svnName);
        // Beside the folder, so that the folder holds nothing more.
        const std::string folder = work.File(std::string("wc") + (&tried == cases ? "1" : "2"));
        const std::string argsFile = folder + "-args";
        ASSERT_TRUE(MakeFolderOfAnyLength(folder));
        ASSERT_TRUE(MakeFolderOfAnyLength(platform::JoinPath(folder, ".svn")));
        WriteBytes(platform::JoinPath(folder, "a.txt"), "a\r\n");
        ASSERT_TRUE(MakeFileNamed(folder, tried.disk));
        SetVariable("QBHELPER_SCRIPT",
                    std::string("say '<?xml version=\"1.0\"?><status><target path=\".\">"
                                "<entry path=\"a.txt\"><wc-status item=\"modified\" props=\"none\" revision=\"7\">"
                                "</wc-status></entry><entry path=\"") +
                        tried.svnName +
                        "\"><wc-status item=\"normal\" props=\"none\" revision=\"7\"></wc-status></entry>"
                        "</target></status>\\n' args '" +
                        argsFile + "'");
        far::HANDLE panel = OpenPanelFrom(folder);
        ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
        far::PluginPanelItem* items = nullptr;
        int count = 0;
        EXPECT_EQ(PanelGetFindData(panel, &items, &count, 0), 1);
        test::PanelState shown;
        shown.plugin = true;
        shown.curDir = folder;
        shown.items.push_back({"..", true});
        std::vector<std::string> listed;
        for (int i = 0; i < count; ++i) {
            const std::string name = items[i].FindData.cFileName;
            listed.push_back(std::string(platform::FileNamePart(name)) + ": " + Text(items[i].Description));
            shown.items.push_back({name, false});
        }
        PanelFreeFindData(panel, items, count);
        EXPECT_EQ(listed, (std::vector<std::string>{"?.txt: Name not UTF-8", "a.txt: Modified"}));

        // Update with the cursor on each row but a.txt's own: svn is given the
        // name as the panel has it, which is a.txt's no more than any other
        // file's.
        bool realSeen = false;
        for (std::size_t at = 1; at < shown.items.size(); ++at) {
            const std::string name(platform::FileNamePart(shown.items[at].name));
            if (name == "a.txt" && !std::exchange(realSeen, true)) continue;
            SCOPED_TRACE("the cursor on " + name);
            shown.currentItem = static_cast<int>(at);
            host.pluginPanel = shown;
            WriteBytes(argsFile, "");
            host.ChooseMenuText("&Update...");
            host.AnswerDialog(1);
            EXPECT_EQ(RunOperationsMenu(), far::INVALID_HANDLE_VALUE);
            auto args = platform::ReadWholeFile(argsFile);
            ASSERT_TRUE(args.ok());
            const std::vector<std::string> given = SplitAtNul(args.value());
            EXPECT_EQ(std::count(given.begin(), given.end(), "a.txt"), 0) << "the update reached a.txt";
            if (name == "?.txt") { EXPECT_EQ(given, (std::vector<std::string>{"update", "?.txt"})); }
        }
        host.pluginPanel.reset();
        host.editors.clear();
        host.messages.clear();
        ClosePanel(panel);
    }
}

}  // namespace
}  // namespace quibel::win32test
