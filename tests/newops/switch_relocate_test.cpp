// Switch and Relocate through the Branches submenu, with real repositories.
#include "tests/newops/branches_fixture.hpp"

#include <filesystem>

namespace quibel::test {
namespace {

// Fixture with a trunk, a branch copied from it and a folder unrelated to both, and a working copy
// of the trunk. A test scripts the URL dialog and the answers to the questions, chooses Switch
// from the menu and asks svn which URL the working copy then has.
class SwitchTest : public BranchesTest {
protected:
    void SetUp() override {
        BranchesTest::SetUp();
        repositoryUrl = sandbox.CreateRepository("repo", {{"trunk/a.txt", "trunk\n"}, {"trunk/sub/s.txt", "s\n"}});
        // The --parents option creates the branches folder, which does not exist yet, in the same
        // commit.
        sandbox.Svn({"copy", "-m", "branch", "--parents", repositoryUrl + "/trunk", repositoryUrl + "/branches/b"},
                    sandbox.Root());
        // Made by mkdir and not by a copy, so it shares no history with the trunk: the target for
        // the ancestry test.
        sandbox.Svn({"mkdir", "-m", "unrelated", repositoryUrl + "/other"}, sandbox.Root());
        wc = sandbox.Checkout(repositoryUrl + "/trunk", "wc");
    }

    std::string Url(const std::string& path) {
        // Without the final line break the output can be compared with a URL as it is.
        return sandbox.Svn({"info", "--show-item", "url", "--no-newline", path}).out;
    }

    void AnswerSwitch(const std::string& to, bool ignoreAncestry = false) {
        host.AnswerDialog(switch_dialog::kOk, [=](std::span<far::FarDialogItem> items) {
            std::snprintf(items[switch_dialog::kUrl].Data, sizeof items[switch_dialog::kUrl].Data, "%s", to.c_str());
            items[switch_dialog::kIgnoreAncestry].Selected = ignoreAncestry;
        });
    }
};

TEST_F(SwitchTest, SwitchesToABranchAndBackAndASwitchedSubfolderShowsS) {
    AnswerSwitch("^/branches/b");
    host.AnswerMessage(0);
    // Switch opens no panel, so the menu call gives the invalid handle even when the switch
    // succeeds.
    EXPECT_EQ(Choose(PanelState::OfFolder(wc), "&Switch..."), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.dialogs.size(), 1u);
    // The before items hold the dialog as it was shown, ahead of the scripted answer that replaces
    // the URL.
    EXPECT_STREQ(host.dialogs[0].before[switch_dialog::kUrl].Data, (repositoryUrl + "/trunk").c_str());  // proposed
    EXPECT_EQ(host.dialogs[0].histories[switch_dialog::kUrl], "svnswitchurl");
    // The question repeats the URL as typed, with its ^/, while svn afterwards reports the full
    // one.
    EXPECT_EQ(MessageTexts().at(0), "Subversion\nSwitch wc to\n^/branches/b?");
    EXPECT_EQ(Url(wc), repositoryUrl + "/branches/b");

    // Back, with the proposed URL edited.
    AnswerSwitch(repositoryUrl + "/trunk");
    host.AnswerMessage(0);
    Choose(PanelState::OfFolder(wc), "&Switch...");
    EXPECT_EQ(Url(wc), repositoryUrl + "/trunk");

    AnswerSwitch("^/branches/b/sub");
    host.AnswerMessage(0);
    // With the cursor on sub only that folder is switched. The working copy's root stays on the
    // trunk, so svn marks sub with S in the fifth status column.
    Choose(PanelState::OfFolder(wc).CursorOn("sub"), "&Switch...");
    EXPECT_EQ(Url(Wc("sub")), repositoryUrl + "/branches/b/sub");
    EXPECT_EQ(Status(), "    S   sub\n");
}

TEST_F(SwitchTest, ARepositoryPanelOppositeProposesItsUrl) {
    PanelState repository;
    repository.plugin = true;  // as the host describes a plugin panel opposite
    repository.curDir = repositoryUrl + "/branches/b";
    host.anotherPanel = repository;
    AnswerSwitch(repositoryUrl + "/branches/b");
    host.AnswerMessage(0);
    Choose(PanelState::OfFolder(wc), "&Switch...");
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_STREQ(host.dialogs[0].before[switch_dialog::kUrl].Data, (repositoryUrl + "/branches/b").c_str());
    EXPECT_EQ(Url(wc), repositoryUrl + "/branches/b");

    // A plain file panel opposite proposes the current URL, as before.
    host.anotherPanel = PanelState::OfFolder(sandbox.Root());
    // By now the working copy itself is on branches/b. The dialog is therefore expected to propose
    // the same text as the first time, but here it is the current URL and not the one of the
    // opposite panel.
    AnswerSwitch(repositoryUrl + "/trunk");
    host.AnswerMessage(0);
    Choose(PanelState::OfFolder(wc), "&Switch...");
    ASSERT_EQ(host.dialogs.size(), 2u);
    EXPECT_STREQ(host.dialogs[1].before[switch_dialog::kUrl].Data, (repositoryUrl + "/branches/b").c_str());
}

TEST_F(SwitchTest, IgnoringAncestryAsksAgainAndACancelChangesNothing) {
    AnswerSwitch("^/other", true);
    // Ignoring ancestry brings two questions, so two answers are scripted: the first agrees to the
    // switch, the second cancels it.
    host.AnswerMessage(0);
    host.AnswerMessage(1);  // the second question: Cancel
    Choose(PanelState::OfFolder(wc), "&Switch...");
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(MessageTexts()[1].find("Ignoring ancestry"), std::string::npos) << MessageTexts()[1];
    EXPECT_EQ(Url(wc), repositoryUrl + "/trunk");

    // Without ancestry svn refuses an unrelated URL in its own words.
    AnswerSwitch("^/other");
    host.AnswerMessage(0);
    Choose(PanelState::OfFolder(wc), "&Switch...");
    EXPECT_NE(MessageTexts().back().find("E195012"), std::string::npos) << MessageTexts().back();
    EXPECT_EQ(Url(wc), repositoryUrl + "/trunk");

    // The same URL that was just refused goes through once ancestry is ignored and both questions
    // are answered with 0.
    AnswerSwitch("^/other", true);
    host.AnswerMessage(0);
    host.AnswerMessage(0);
    Choose(PanelState::OfFolder(wc), "&Switch...");
    EXPECT_EQ(Url(wc), repositoryUrl + "/other");
}

TEST_F(SwitchTest, ATextThatIsNoUrlNeverReachesSvn) {
    AnswerSwitch("--force");
    // Closes the dialog that returns after the message. The text begins like an option, which is
    // why it must not get as far as a command line.
    host.AnswerDialog(-1);
    Choose(PanelState::OfFolder(wc), "&Switch...");
    EXPECT_EQ(MessageTexts().back(),
              "Subversion\n--force is not a URL: give one such as ^/branches/NAME or svn://host/path.");
    EXPECT_EQ(Url(wc), repositoryUrl + "/trunk");
}

// Fixture for moving a working copy to another repository address. Success or refusal is read from
// the repository root the working copy has recorded, which svn info gives without contacting the
// repository.
class RelocateTest : public BranchesTest {
protected:
    void SetUp() override {
        BranchesTest::SetUp();
        MakeWorkingCopy({{"a.txt", "a\n"}, {"sub/s.txt", "s\n"}});
    }

    void AnswerRelocate(const std::string& to) {
        host.AnswerDialog(relocate_dialog::kOk, [=](std::span<far::FarDialogItem> items) {
            std::snprintf(items[relocate_dialog::kTo].Data, sizeof items[relocate_dialog::kTo].Data, "%s", to.c_str());
        });
    }

    std::string Root() { return sandbox.Svn({"info", "--show-item", "repos-root-url", "--no-newline", wc}).out; }
};

TEST_F(RelocateTest, AMovedRepositoryIsFoundAgainFromASubfolder) {
    // Renamed after the checkout, so the address recorded in the working copy no longer leads
    // anywhere.
    std::filesystem::rename(sandbox.Root() + "/repo", sandbox.Root() + "/moved");
    const std::string moved = "file://" + sandbox.Root() + "/moved";
    AnswerRelocate(moved);
    host.AnswerMessage(0);
    // Started in a subfolder, yet the question below names wc: relocating is done for the whole
    // working copy, from its root.
    Choose(PanelState::OfFolder(Wc("sub")), "Re&locate...");
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_STREQ(host.dialogs[0].before[relocate_dialog::kFrom].Data, repositoryUrl.c_str());
    EXPECT_EQ(MessageTexts().at(0),
              "Subversion\nRelocate the working copy " + wc + "\nfrom " + repositoryUrl + "\nto " + moved + "?");
    EXPECT_EQ(Root(), moved);
    EXPECT_EQ(MessageTexts().back(), "Subversion\nThe working copy " + wc + " now reaches its repository at\n" + moved);
    EXPECT_TRUE(host.editors.empty());
    // An update has to contact the repository, so its exit code of 0 shows that the new address
    // works and was not merely written down.
    EXPECT_EQ(RunProgram({"svn", "update", "-q", wc}).exitCode, 0);
}

TEST_F(RelocateTest, AnotherRepositoryIsRefusedInSvnsWords) {
    // A separate repository has its own UUID. Subversion compares it with the one the working copy
    // knows and refuses the relocation, so the old root must still be recorded at the end.
    const std::string other = sandbox.CreateRepository("other");
    AnswerRelocate(other);
    host.AnswerMessage(0);
    Choose(PanelState::OfFolder(wc), "Re&locate...");
    EXPECT_NE(MessageTexts().back().find("E195009: The repository at 'file://"), std::string::npos)
        << MessageTexts().back();
    EXPECT_EQ(Root(), repositoryUrl);
}

}  // namespace
}  // namespace quibel::test
