// Move, rename and copy: what svn did to the working copy, the destination the
// dialog proposes, and the refusals that leave everything as it was.
#include <algorithm>

#include "operations/move_copy.hpp"
#include "tests/newops/newops_fixture.hpp"

namespace quibel::test {
namespace {

// Each name can break a command line in its own way: a space splits it, at@x reads as "at" at
// revision x, -dash reads as an option, and the last one has bytes outside ASCII.
const std::vector<std::string> kAwkwardNames = {"my file.txt", "at@x", "-dash", "n\xc3\xb6n"};

class MoveCopyTest : public NewOpsTest {
protected:
    void SetUp() override {
        NewOpsTest::SetUp();
        // keep.txt is there so that d exists as a versioned folder for items to go into.
        std::vector<std::pair<std::string, std::string>> files = {{"d/keep.txt", "k\n"}};
        for (const std::string& name : kAwkwardNames) files.emplace_back(name, name + "\n");
        MakeWorkingCopy(files);
    }

    // Reads the first edit field as it was before the answer, so text typed by AnswerWithEdit does
    // not show up here. EXPECT plus an early return is used because ASSERT cannot stand in a
    // function that returns a value.
    std::string ProposedDestination() const {
        EXPECT_FALSE(host.dialogs.empty());
        if (host.dialogs.empty()) return {};
        for (const far::FarDialogItem& item : host.dialogs.back().before)
            if (item.Type == far::DI_EDIT) return item.Data;
        return {};
    }
};

TEST_F(MoveCopyTest, RenamesEachAwkwardNameWithHistory) {
    for (const std::string& name : kAwkwardNames) {
        SCOPED_TRACE(name);
        // The new name holds an @ as well, so the destination needs the same care as the source;
        // the old name at its end keeps the four targets apart.
        AnswerWithEdit(kDialogOk, "new@1 " + name);
        MoveOrCopy(Transfer::Move, Shown(), {name});
        EXPECT_EQ(ProposedDestination(), name);
        // Typing replaces the proposal: the field starts selected.
        for (const far::FarDialogItem& item : host.dialogs.back().before) {
            if (item.Type == far::DI_EDIT) { EXPECT_NE(item.Flags & far::DIF_SELECTONENTRY, 0u); }
        }
        const std::string status = Status();
        // A move shows as a deletion plus an addition with history, the +. The lines are searched
        // one by one because svn can add a line under each that names the other half.
        EXPECT_NE(status.find("D       " + name + "\n"), std::string::npos) << status;
        EXPECT_NE(status.find("A  +    new@1 " + name + "\n"), std::string::npos) << status;
    }
}

TEST_F(MoveCopyTest, SeveralItemsMoveIntoTheOtherPanelsFolder) {
    host.SetActivePanel(PanelState::OfFolder(wc).Select({"my file.txt", "at@x", "-dash", "n\xc3\xb6n"}));
    host.anotherPanel = PanelState::OfFolder(Wc("d"));
    host.AnswerDialog(kDialogOk);  // the proposal as it is
    MoveOrCopy(Transfer::Move, Shown(), kAwkwardNames);
    EXPECT_EQ(ProposedDestination(), Wc("d"));
    const std::string status = Status();
    for (const std::string& name : kAwkwardNames) {
        EXPECT_NE(status.find("D       " + name + "\n"), std::string::npos) << status;
        EXPECT_NE(status.find("A  +    d/" + name + "\n"), std::string::npos) << status;
    }
    // svn takes the last @ as the start of a peg revision; the one appended here is an empty peg,
    // so at@x is read as the name.
    EXPECT_EQ(sandbox.Svn({"log", "-q", Wc("d/at@x@")}).exitCode, 0);
}

TEST_F(MoveCopyTest, CopyKeepsTheOriginalAndGivesTheCopyItsHistory) {
    AnswerWithEdit(kDialogOk, "d/copy@1");
    MoveOrCopy(Transfer::Copy, Shown(), {"at@x"});
    // The whole status is compared: the original has no line, so it is unchanged.
    EXPECT_EQ(Status(), "A  +    d/copy@1\n");
    const std::string log = sandbox.Svn({"log", "-q", Wc("d/copy@1@")}).out;
    // The copy is not committed, so revision 1 can come only from the file it was copied from.
    EXPECT_NE(log.find("r1 |"), std::string::npos) << log;
}

TEST_F(MoveCopyTest, RefusalsAndCancelChangeNothing) {
    // Neither file is known to svn: a destination that merely exists on disk has to stop the move
    // too.
    WriteFile(Wc("taken.txt"), "unversioned\n");
    WriteFile(Wc("d/-dash"), "unversioned\n");
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string typed;
        int button;
        std::string message;  // "" when none is expected
    };
    // In the second case d is an existing folder, so the item would land at d/-dash, which is
    // taken. Cancel and Esc come with a destination that would be free, so the button alone is
    // what prevents the move.
    const std::vector<Case> cases = {
        {"an existing file",
         {"at@x"},
         "taken.txt",
         kDialogOk,
         "Subversion\ntaken.txt already exists: nothing was overwritten."},
        {"an existing name in the folder",
         {"-dash"},
         "d",
         kDialogOk,
         "Subversion\nd/-dash already exists: nothing was overwritten."},
        {"several into a file",
         {"at@x", "-dash"},
         "taken.txt",
         kDialogOk,
         "Subversion\ntaken.txt is not a folder: several items go only into an existing folder."},
        {"Cancel", {"at@x"}, "other", kDialogCancel, ""},
        {"Esc", {"at@x"}, "other", -1, ""},
    };
    const std::string before = Status();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are emptied for each case, so a message or a run is blamed on the case that
        // caused it.
        host.messages.clear();
        host.runningDialogs.clear();
        AnswerWithEdit(c.button, c.typed);
        MoveOrCopy(Transfer::Move, Shown(), c.names);
        EXPECT_EQ(MessageTexts(), c.message.empty() ? std::vector<std::string>{} : std::vector{c.message});
        EXPECT_TRUE(host.runningDialogs.empty()) << "svn ran";
    }
    // Compared with a status taken after the two unversioned files were written, so they do not
    // count as a change.
    EXPECT_EQ(Status(), before);
    EXPECT_EQ(ReadFile(Wc("taken.txt")), "unversioned\n");
}

}  // namespace
}  // namespace quibel::test
