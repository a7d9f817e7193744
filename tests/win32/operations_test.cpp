// The operations table in the Windows DLL's code: each operation of the
// common flow on a selection and on the whole folder, with the helper in
// place of svn recording what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "operations/operation_table.hpp"
#include "operations/operations_menu.hpp"
#include "platform/child_environment.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

constexpr char kRefused[] = "(refused)";
constexpr char kOwnTest[] = "(its own test)";

struct Expected {
    const char* entry;
    std::vector<std::string> prefix;
    std::vector<std::string> wholeFolder;
    std::vector<std::string> selection;  // what the selection below is given
    std::function<void(test::TestHost&)> answer;
    const char* title;               // of the output's window
    bool confirmsItemsOnly = false;  // reading the whole folder asks nothing
};

void Confirm(test::TestHost& host) { host.AnswerMessage(0); }

const std::vector<Expected>& Expectations() {
    static const std::vector<Expected> expectations = {
        {"&Update...",
         {"update"},
         {"."},
         {"sub", "a b.c", "x@y.c@"},
         [](test::TestHost& h) { h.AnswerDialog(1); },
         "SVN update"},
        // One log per item: the helper keeps the last one's arguments.
        {"&Log", {"log"}, {"."}, {"x@y.c@"}, Confirm, "SVN log", true},
        {"&Stat", {"status"}, {"."}, {"sub", "a b.c", "x@y.c@"}, Confirm, "SVN status", true},
        {"&Differences",
         {"diff", "--internal-diff"},
         {"."},
         {"sub", "a b.c", "x@y.c"},
         [](test::TestHost& h) { h.AnswerDialog(10); },
         "SVN diff"},
        {"Bla&me", {"blame"}, {kRefused}, {kRefused}, [](test::TestHost&) {}, "SVN blame"},
        // The whole folder's Add asks svn status first: a test of its own.
        {"&Add",
         {"add"},
         {kOwnTest},
         {"sub", "a b.c", "x@y.c@"},
         [](test::TestHost& h) { h.AnswerDialog(1); },
         "SVN add"},
        {"&Remove", {"delete"}, {kRefused}, {"sub", "a b.c", "x@y.c@"}, Confirm, "SVN remove"},
        // Files only: the selection holds the folder sub.
        {"Lock (&Q)...", {"lock"}, {kRefused}, {kRefused}, [](test::TestHost&) {}, "SVN lock"},
        {"Unlock (&J)...", {"unlock"}, {kRefused}, {kRefused}, [](test::TestHost&) {}, "SVN unlock"},
    };
    return expectations;
}

// A folder with two files and a subfolder, the helper as svn, and the test
// host as the plugin's host; the current folder comes back at the end. The
// folder holds an administrative folder, so that the plugin asks svn (the
// helper) where it stands.
class Win32Operations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::MakeFolder(work.File(".svn")).ok());
        for (const char* name : {"a b.c", "x@y.c"}) WriteBytes(work.File(name), "x\r\n");
        ASSERT_TRUE(platform::MakeFolder(work.File("sub")).ok());
        ASSERT_TRUE(previous.ok());
        host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
        FillHostContext(host.StartupInfo());
        // The host outlives each test of the program.
        host.messages.clear();
        host.editors.clear();
    }
    void TearDown() override {
        ASSERT_TRUE(platform::ChangeFolder(previous.value()).ok());
        EXPECT_EQ(tmp.Listing(), "args\n") << "temporary files left behind";
    }

    TemporaryFolder tmp;
    TemporaryFolder work;
    ScopedVariable tmpVariable{"TMP", tmp.Path()};
    ScopedVariable svn{"SVN", HelperPath()};
    const std::string argsFile = tmp.File("args");
    ScopedVariable script{"QBHELPER_SCRIPT", "args '" + argsFile + "' say 'ran\\n' exit 0"};
    platform::Result<std::string> previous = platform::CurrentFolder();
    test::TestHost& host = test::TestHost::Get();
};

TEST_F(Win32Operations, EveryOperationOfTheCommonFlowOnASelectionAndOnTheWholeFolder) {
    // Rows with flows of their own: Revert, Move and Resolved in newops_test.cpp,
    // the Branches submenu in branches_test.cpp, all of them on Linux with real svn.
    std::set<std::string> covered = {"&Commit",
                                     "Check&out...",
                                     "E&xport...",
                                     "Bro&wse",
                                     "Mar&k >",
                                     "R&esolved",
                                     "Rever&t",
                                     "Mo&ve or rename...",
                                     "Cop&y...",
                                     "&Ignore...",
                                     "Uni&gnore...",
                                     "In&fo",
                                     "Clea&nup",
                                     "Log o&ptions...",
                                     "&History",
                                     "&Branches >",
                                     "Repository browser (&Z)"};
    for (const Expected& expected : Expectations()) covered.insert(expected.entry);
    for (const OperationRow& row : Operations())
        EXPECT_TRUE(covered.count(host.Text(row.menuText))) << host.Text(row.menuText);

    for (const Expected& expected : Expectations()) {
        for (bool selection : {true, false}) {
            if (!selection && expected.wholeFolder == std::vector<std::string>{kOwnTest}) continue;
            SCOPED_TRACE(std::string(expected.entry) + (selection ? ", selection" : ", whole folder"));
            test::PanelState panel = test::PanelState::OfFolder(work.Path());
            if (selection) panel.Select({"a b.c", "x@y.c", "sub"});
            host.SetActivePanel(panel);
            WriteBytes(argsFile, "");
            host.messages.clear();
            host.editors.clear();
            host.ChooseMenuText(expected.entry);
            const std::vector<std::string>& operands = selection ? expected.selection : expected.wholeFolder;
            const bool refused = operands == std::vector<std::string>{kRefused};
            if (!refused && (selection || !expected.confirmsItemsOnly)) expected.answer(host);
            EXPECT_EQ(RunOperationsMenu(), far::INVALID_HANDLE_VALUE);

            auto args = platform::ReadWholeFile(argsFile);
            ASSERT_TRUE(args.ok());
            std::vector<std::string> wanted = expected.prefix;
            wanted.insert(wanted.end(), operands.begin(), operands.end());
            if (refused) wanted = {"info", "--non-interactive"};
            EXPECT_EQ(SplitAtNul(args.value()), wanted);
            EXPECT_EQ(host.editors.empty(), refused);
            if (!refused && !host.editors.empty()) { EXPECT_EQ(host.editors[0].title, expected.title); }
            EXPECT_TRUE(host.dialogScript.empty() && host.messageScript.empty());
        }
    }
}

// The DLL's Russian language file is in code page 1251, as the ANSI host
// reads it for a Russian user: the menu and the confirmation come from it.
TEST_F(Win32Operations, TheRussianLanguageFileIsInCodePage1251) {
    const std::string russian = std::string(platform::FolderPart(PluginPath())) + "quibel_ru.lng";
    auto bytes = platform::ReadWholeFile(russian);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes->rfind(".Language=Russian,Russian (\xD0\xF3\xF1\xF1\xEA\xE8\xE9)\r\n", 0), 0u);
    host.LoadLanguageFile(russian);
    host.menus.clear();
    test::PanelState panel = test::PanelState::OfFolder(work.Path());
    panel.CursorOn("a b.c");
    host.SetActivePanel(panel);
    const std::string remove = "&\xD3\xE4\xE0\xEB\xE8\xF2\xFC";  // &Удалить
    host.ChooseMenuText(remove);
    host.AnswerMessage(0);
    EXPECT_EQ(RunOperationsMenu(), far::INVALID_HANDLE_VALUE);
    host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");

    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].Texts().front(), "&\xCE\xE1\xED\xEE\xE2\xE8\xF2\xFC...");  // &Обновить...
    ASSERT_EQ(host.messages.size(), 1u);
    // Удаление: a b.c?
    EXPECT_EQ(host.messages[0].items,
              std::vector<std::string>{"Subversion\n\xD3\xE4\xE0\xEB\xE5\xED\xE8\xE5: a b.c?\n"});
    auto args = platform::ReadWholeFile(argsFile);
    ASSERT_TRUE(args.ok());
    EXPECT_EQ(SplitAtNul(args.value()), (std::vector<std::string>{"delete", "a b.c"}));
}

// The entries svn status reports as unversioned, each by name; the
// versioned and the ignored ones are left out.
TEST_F(Win32Operations, AddOfTheWholeFolderPassesTheUnversionedEntries) {
    SetVariable("QBHELPER_SCRIPT",
                "say '<?xml version=\"1.0\"?><status><target path=\".\">"
                "<entry path=\"a b.c\"><wc-status item=\"unversioned\" props=\"none\"/></entry>"
                "<entry path=\"x@y.c\"><wc-status item=\"ignored\" props=\"none\"/></entry>"
                "<entry path=\"sub\"><wc-status item=\"unversioned\" props=\"none\"/></entry>"
                "</target></status>' args '" +
                    argsFile + "'");
    host.SetActivePanel(test::PanelState::OfFolder(work.Path()));
    host.ChooseMenuText("&Add");
    host.AnswerDialog(1);
    host.AnswerMessage(0);  // the names, shown first
    EXPECT_EQ(RunOperationsMenu(), far::INVALID_HANDLE_VALUE);
    auto args = platform::ReadWholeFile(argsFile);
    ASSERT_TRUE(args.ok());
    EXPECT_EQ(SplitAtNul(args.value()), (std::vector<std::string>{"add", "a b.c", "sub"}));
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].items.at(0), "Subversion\nAdd 2 items?\na b.c\nsub\n");
    EXPECT_TRUE(host.dialogScript.empty() && host.messageScript.empty());
}

// svn writes names in UTF-8; the panel and svn's operands take the ANSI code
// page: Mark selects the code page's name and Add passes it.
TEST_F(Win32Operations, NamesFromSvnReachThePanelAndSvnInTheCodePage) {
    if (platform::ChildNameReader().AsUtf8("m\xFC") != "m\xC3\xBC")
        GTEST_SKIP() << "a code page without \xFC as u-umlaut";
    WriteBytes(work.File("m\xFCller.c"), "x\r\n");
    SetVariable("QBHELPER_SCRIPT",
                "say '<?xml version=\"1.0\"?><status><target path=\".\">"
                "<entry path=\"m\xC3\xBCller.c\"><wc-status item=\"unversioned\" props=\"none\"/></entry>"
                "<entry path=\"\xE6\x97\xA5.c\"><wc-status item=\"unversioned\" props=\"none\"/></entry>"
                "</target></status>' args '" +
                    argsFile + "'");
    host.SetActivePanel(test::PanelState::OfFolder(work.Path()).Select({"a b.c"}));
    host.ChooseMenuText("Mar&k >");
    host.ChooseMenuText("&Not in repository");
    EXPECT_EQ(RunOperationsMenu(), far::INVALID_HANDLE_VALUE);
    std::set<std::string> selected;
    for (const test::PanelItemSpec& item : host.ActivePanel().items)
        if (item.selected) selected.insert(item.name);
    EXPECT_EQ(selected, std::set<std::string>{"m\xFCller.c"});

    host.SetActivePanel(test::PanelState::OfFolder(work.Path()));
    host.ChooseMenuText("&Add");
    host.AnswerDialog(1);
    host.messages.clear();
    host.AnswerMessage(0);  // the names, shown first in the code page
    EXPECT_EQ(RunOperationsMenu(), far::INVALID_HANDLE_VALUE);
    auto args = platform::ReadWholeFile(argsFile);
    ASSERT_TRUE(args.ok());
    // The name the code page has no form of is not passed as another name.
    EXPECT_EQ(SplitAtNul(args.value()), (std::vector<std::string>{"add", "m\xFCller.c"}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(0), "Subversion\nAdd m\xFCller.c?\n");
}

// One svn info in the panel's folder tells the place: svn finds the working
// copy above the folder itself, and its error code tells an unversioned
// folder inside one from a folder outside any.
TEST_F(Win32Operations, OneProbeInTheFolderTellsItsPlace) {
    const std::string cwdFile = tmp.File("cwd");
    struct Case {
        std::string errors;
        bool unversionedFolder;
    };
    const Case cases[] = {
        {"svn: E155007: this is not a working copy\\n", false},
        {"svn: warning: W155010: The node was not found.\\n\\nsvn: E200009: Could not display info\\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors);
        ScopedVariable failing("QBHELPER_SCRIPT",
                               "args '" + argsFile + "' tofile '" + cwdFile + "' cwd warn '" + c.errors + "' exit 1");
        host.SetActivePanel(test::PanelState::OfFolder(work.Path()));
        host.runningDialogs.clear();
        host.menus.clear();
        host.EscapeMenu();
        EXPECT_EQ(RunOperationsMenu(), far::INVALID_HANDLE_VALUE);
        ASSERT_EQ(host.menus.size(), 1u);
        const std::vector<std::string> texts = host.menus[0].Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "&Add"), c.unversionedFolder ? 1 : 0);
        if (!c.unversionedFolder) {
            EXPECT_EQ(texts, (std::vector<std::string>{"Check&out...", "E&xport...", "&Branches >"}));
        }
        EXPECT_EQ(host.runningDialogs.size(), 1u);
        auto args = platform::ReadWholeFile(argsFile);
        ASSERT_TRUE(args.ok());
        EXPECT_EQ(SplitAtNul(args.value()), (std::vector<std::string>{"info", "--non-interactive"}));
        EXPECT_EQ(platform::ReadWholeFile(cwdFile).value(), work.Path() + "\n");
    }
    (void)platform::RemoveFile(cwdFile);
}

// Each item's standard output under its heading, and after them the command
// lines and each item's standard error under the same heading.
TEST_F(Win32Operations, LogOfSeveralItemsShowsEachUnderItsHeading) {
    SetVariable("QBHELPER_SCRIPT", "args '" + argsFile + "' say 'ran\\n' warn 'warned\\n' exit 0");
    host.SetActivePanel(test::PanelState::OfFolder(work.Path()).Select({"a b.c", "x@y.c"}));
    host.ChooseMenuText("&Log");
    host.AnswerMessage(0);  // confirm
    host.AnswerMessage(0);  // the result box, for the warnings: Show output
    EXPECT_EQ(RunOperationsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.editors.size(), 1u);
    const std::string& shown = host.editors[0].content;
    const std::size_t first = shown.find("====== a b.c ======\n");
    const std::size_t second = shown.find("====== x@y.c ======\n");
    ASSERT_NE(first, std::string::npos) << shown;
    ASSERT_NE(second, std::string::npos) << shown;
    EXPECT_LT(first, second);
    EXPECT_NE(shown.find("svn log \"a b.c\"", first), std::string::npos) << shown;
    EXPECT_NE(shown.find("svn log x@y.c@", second), std::string::npos) << shown;
    EXPECT_NE(shown.find("====== x@y.c ======\nwarned\n", shown.find("------ standard error ------")),
              std::string::npos)
        << shown;
}

}  // namespace
}  // namespace quibel::win32test
