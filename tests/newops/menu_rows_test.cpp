// The everyday operations as rows of the operations menu, through the
// plugin's exports with real svn: each reached by its entry, on the targets the
// panel gives, refused on the whole folder where it cannot act on it, and the
// Clean up offer after any command that fails on a locked working copy.
#include "tests/newops/newops_fixture.hpp"

namespace quibel::test {
namespace {

class MenuRowsTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        MakeWorkingCopy({{"my file.txt", "1\n"}, {"at@x", "1\n"}, {"sub/s.txt", "1\n"}});
        WriteFile(Wc("build.log"), "unversioned\n");
    }

    // Plays one trip through the menu. OpenPlugin runs the operation before it returns, so answers
    // to its dialogs and messages must be queued beforehand. The entry has to include the & of its
    // hotkey. INVALID_HANDLE_VALUE means that the plugin opened no panel of its own.
    void Open(PanelState panel, const std::string& entry) {
        host.SetActivePanel(std::move(panel));
        host.ChooseMenuText(entry);
        EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0), far::INVALID_HANDLE_VALUE);
    }

    // True once a recorded control call asked the file manager to update the other panel.
    bool PanelsReRead() const {
        for (const ControlCall& call : host.controls)
            if (call.command == far::FCTL_UPDATEANOTHERPANEL) return true;
        return false;
    }
};

// The steps build on one another: the file renamed first is copied next, and the counts of editors
// and messages run on. A step moved or inserted changes what the later ones expect.
TEST_F(MenuRowsTest, EachEntryActsOnWhatThePanelPointsAt) {
    AnswerWithEdit(kDialogOk, "renamed@1");
    Open(PanelState::OfFolder(wc).CursorOn("my file.txt"), "Mo&ve or rename...");
    EXPECT_NE(Status().find("A  +    renamed@1\n"), std::string::npos) << Status();
    EXPECT_TRUE(PanelsReRead());

    // The other panel's folder becomes the proposed destination, which the plain OK accepts.
    host.anotherPanel = PanelState::OfFolder(Wc("sub"));
    host.AnswerDialog(kDialogOk);
    // renamed@1 is itself an uncommitted move at this point and still has to be copied with its
    // history.
    Open(PanelState::OfFolder(wc).Select({"at@x", "renamed@1"}), "Cop&y...");
    EXPECT_NE(Status().find("A  +    sub/at@x\n"), std::string::npos) << Status();
    EXPECT_NE(Status().find("A  +    sub/renamed@1\n"), std::string::npos) << Status();

    host.AnswerDialog(kDialogOk);
    Open(PanelState::OfFolder(wc).CursorOn("build.log"), "&Ignore...");
    EXPECT_EQ(Property("svn:ignore", wc), "build.log\n");
    host.AnswerDialog(kDialogOk);
    Open(PanelState::OfFolder(wc).CursorOn("build.log"), "Uni&gnore...");
    EXPECT_EQ(Property("svn:ignore", wc), "");

    Open(PanelState::OfFolder(wc).CursorOn("sub"), "In&fo");
    ASSERT_EQ(host.viewers.size(), 1u);
    EXPECT_NE(host.viewers[0].content.find("Path: sub\n"), std::string::npos) << host.viewers[0].content;

    host.AnswerDialog(kLogOk);
    const std::size_t editors = host.editors.size();
    // Without an item under the cursor the log covers the folder.
    Open(PanelState::OfFolder(wc), "Log o&ptions...");
    ASSERT_EQ(host.editors.size(), editors + 1);
    EXPECT_NE(host.editors.back().content.find("r1 |"), std::string::npos) << host.editors.back().content;

    WriteFile(Wc("at@x"), "changed\n");
    host.AnswerMessage(0);
    Open(PanelState::OfFolder(wc).CursorOn("at@x"), "Rever&t");
    // The earlier moves and copies are still pending, but the cursor is on at@x, so the question
    // counts and lists that one change.
    EXPECT_EQ(host.messages.back().items[0], "Revert\nRevert 1 change(s)?\nmodified    at@x\n");
    EXPECT_EQ(ReadFile(Wc("at@x")), "1\n");
    // Emptied so that the count below covers the cleanup alone.
    host.messages.clear();

    // Started from sub, yet the message names the root: the whole working copy is cleaned up.
    Open(PanelState::OfFolder(Wc("sub")), "Clea&nup");
    EXPECT_EQ(host.editors.size(), editors + 2);  // the log, the revert
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items[1], "The working copy " + wc + " is cleaned up.");
}

TEST_F(MenuRowsTest, TheWholeFolderIsRefusedWhereAnOperationActsOnItems) {
    // The menu text with its hotkey, and the name the refusal uses for the same operation.
    const std::pair<const char*, const char*> rows[] = {{"Mo&ve or rename...", "Move or rename"},
                                                        {"Cop&y...", "Copy"},
                                                        {"&Ignore...", "Ignore"},
                                                        {"Uni&gnore...", "Unignore"}};
    for (const auto& [entry, name] : rows) {
        SCOPED_TRACE(entry);
        host.messages.clear();
        host.dialogs.clear();
        const std::size_t runs = host.runningDialogs.size();
        // No dialog answer is queued, since the refusal has to come before a dialog.
        Open(PanelState::OfFolder(wc), entry);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].items[0],
                  "Subversion\n" + std::string(name) + " works on items of the folder, not on the whole folder.");
        EXPECT_TRUE(host.dialogs.empty());
        // Opening the menu runs one command of its own, so a count one higher means that the
        // refused operation ran none.
        EXPECT_EQ(host.runningDialogs.size(), runs + 1);  // the menu's own probe only
    }
    EXPECT_EQ(Status(), "?       build.log\n");
}

TEST_F(MenuRowsTest, AnyCommandThatFailsOnALockOffersCleanUpThenRepeatsIt) {
    // The lock covers the whole working copy, so a command on the untouched at@x fails as well.
    LockByKilledCommit("my file.txt");
    host.AnswerMessage(0);  // Remove: OK
    host.AnswerMessage(0);  // Clean up
    host.AnswerMessage(0);  // Repeat
    Open(PanelState::OfFolder(wc).CursorOn("at@x"), "&Remove");
    // Three boxes in the order of the queued answers: the confirmation, the failure with its Clean
    // up offer, the offer to repeat.
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[1].items.at(2), "E155004: '" + wc + "' is already locked.");
    EXPECT_EQ(host.messages[1].items.at(3), "The working copy is locked, or an earlier operation did not finish.");
    EXPECT_EQ(host.messages[2].items.at(1), "The working copy is cleaned up. Repeat the command?");
    // The first attempt failed on the lock, so the deletion can come only from the repeated
    // command.
    EXPECT_NE(Status().find("D       at@x\n"), std::string::npos) << Status();
    ExpectUnlocked();
}

}  // namespace
}  // namespace quibel::test
