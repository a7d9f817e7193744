// Commit, checkout and marking as the user reaches them: the plugins menu of
// the real library, loaded by the test host.
#include <cstdio>
#include <string>

#include "operations/operation_table.hpp"
#include "platform/files.hpp"
#include "tests/marking/every_status_fixture.hpp"
#include "tests/marking/marking_fixture.hpp"

namespace quibel::test {
namespace {

// Runs commit, checkout and Mark through the loaded library's OpenPlugin and checks the outcome in
// the working copy, the repository and the host's records. The panel, the menu choices and the
// answers to dialogs and messages are set on the host first, because OpenPlugin runs the whole
// operation before it returns. EntryOf takes a Mark entry's text from the plugin's own table, so
// the tests choose by kind and follow a changed text.
const char* EntryOf(MarkKind kind) {
    for (const MarkEntry& entry : MarkEntries())
        if (entry.kind == kind) return entry.menuText;
    return "";
}

class MenuEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An SVN variable set outside or by an earlier test would name another program, and these
        // tests need the real svn.
        unsetenv("SVN");
        host.Load();
    }

    void TearDown() override {
        // gtest destroys the fixture's members after TearDown, so the sandbox can still be asked
        // here.
        EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{}) << "temporary files left behind";
    }

    void OpenFromPluginsMenu() {
        // An operation from the menu opens no panel, so there is no handle to close.
        EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0), far::INVALID_HANDLE_VALUE);
    }

    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
};

TEST_F(MenuEndToEndTest, CommitFromTheMenu) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}, {"b.c", "b\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    WriteFile(wc + "/a.c", "changed\n");
    host.SetActivePanel(PanelState::OfFolder(wc));
    host.ChooseMenuText("&Commit");
    host.EditorTypeFirstLineAndSave("From the menu");
    host.AnswerMessage(0);
    OpenFromPluginsMenu();
    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].title, "SVN commit message");
    EXPECT_EQ(sandbox.Svn({"status"}, wc).out, "");
    // With --no-newline propget adds no line end of its own, so the one expected here belongs to
    // the stored message.
    EXPECT_EQ(sandbox.Svn({"propget", "--no-newline", "--revprop", "-r", "HEAD", "svn:log", url}).out,
              "From the menu\n");
}

TEST_F(MenuEndToEndTest, CheckoutOutsideAWorkingCopy) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    const std::string folder = sandbox.Root() + "/plain folder";
    // Writing a file is also what creates the folder.
    WriteFile(folder + "/keep", "");
    host.SetActivePanel(PanelState::OfFolder(folder));
    host.ChooseMenuText("Check&out...");
    // The indexes are the places of the URL and the folder in the dialog's item list, so they must
    // change when items are added before them.
    host.AnswerDialog(1, [url](std::span<far::FarDialogItem> items) {
        std::snprintf(items[4].Data, sizeof items[4].Data, "%s", url.c_str());
        std::snprintf(items[6].Data, sizeof items[6].Data, "%s", "fresh copy");
    });
    OpenFromPluginsMenu();
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].bottom, "not in a working copy");
    // The folder was typed as a relative name and is made inside the panel's folder.
    EXPECT_EQ(FolderNames(folder + "/fresh copy"), (std::vector<std::string>{".svn", "a.c"}));
}

// Each Mark entry on the copy with every status, in a file panel and in the
// working-copy panel, whose items carry the paths the plugin gave them. The
// user's own selection (locked.c, among no kind's) gives way to the kind's.
TEST_F(MenuEndToEndTest, MarkEachKindFromTheMenuInBothPanels) {
    const std::string wc = MakeEveryStatusCopy(sandbox).wc;
    const auto full = [&wc](const std::set<std::string>& names) {
        std::set<std::string> paths;
        for (const std::string& name : names) paths.insert(wc + "/" + name);
        return paths;
    };
    for (bool workingCopyPanel : {false, true}) {
        far::HANDLE panel = nullptr;
        if (workingCopyPanel) {
            host.SetActivePanel(PanelState::OfFolder(wc));
            // For OPEN_COMMANDLINE the integer argument carries a pointer to the typed text.
            panel = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>("svn:"));
            ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
        }
        for (const MarkSelection& c : EveryStatusSelections()) {
            const char* entry = EntryOf(c.kind);
            SCOPED_TRACE(std::string(entry) + (workingCopyPanel ? " in the working-copy panel" : " in a file panel"));
            if (workingCopyPanel) {
                host.ShowPluginPanel(panel);
                host.pluginPanel->Select({(wc + "/locked.c").c_str()});
                // The panel's folder, not the process's, is the one marked.
                ASSERT_TRUE(platform::ChangeFolder(sandbox.Root()));
            } else {
                host.SetActivePanel(PanelState::OfFolder(wc).Select({"locked.c"}));
            }
            // Each round opens two menus, the main one and Mark, and the count below relies on
            // starting from none.
            host.menus.clear();
            host.ChooseMenuText("Mar&k >");
            host.ChooseMenuText(entry);
            OpenFromPluginsMenu();
            ASSERT_EQ(host.menus.size(), 2u);
            EXPECT_EQ(host.menus[1].title, "SVN: Mark");
            EXPECT_EQ(SelectedNames(host.ActivePanel()), workingCopyPanel ? full(c.selected) : c.selected);
        }
        if (panel) host.Plugin().ClosePlugin(panel);
    }
    // The loop never clears the messages, so this covers all eight runs, four kinds in two panels.
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quibel::test
