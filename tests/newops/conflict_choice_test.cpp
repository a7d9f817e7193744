// Resolved with a choice, on real text conflicts (one file for each choice)
// and a tree conflict.
#include "operations/conflict_choice.hpp"
#include "platform/files.hpp"
#include "tests/newops/newops_fixture.hpp"

namespace quibel::test {
namespace {

// Lines 1 and 10 changed in the repository, lines 1 and 5 here: line 1
// conflicts, the others merge.
constexpr char kBase[] = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
constexpr char kTheirs[] = "T1\n2\n3\n4\n5\n6\n7\n8\n9\nT10\n";
constexpr char kMine[] = "M1\n2\n3\n4\nM5\n6\n7\n8\n9\n10\n";

// The tests pick these by index and compare the whole menu with the list, so both order and
// wording count. The word in brackets, where there is one, is the value for svn's --accept.
const std::vector<std::string> kTextChoices = {"Keep &mine (mine-full)",
                                               "Take &theirs (theirs-full)",
                                               "Mine where they &conflict (mine-conflict)",
                                               "Theirs &where they conflict (theirs-conflict)",
                                               "The &base version (base)",
                                               "&As it is now (working)",
                                               "&Edit the file..."};

constexpr char kAcceptDeletion[] = "Accept the incoming &deletion (the item and its changes here go)";

// Every file in kNames leaves SetUp with a text conflict, and the folder gone with a tree
// conflict. This takes a second working copy: its commit goes in while wc is still at the older
// revision, and the update then brings the two sides together.
class ConflictChoiceTest : public NewOpsTest {
protected:
    void SetUp() override {
        NewOpsTest::SetUp();
        std::vector<std::pair<std::string, std::string>> files = {{"gone/g.txt", "g\n"}};
        for (const char* name : kNames) files.emplace_back(name, kBase);
        MakeWorkingCopy(files);
        const std::string other = sandbox.Checkout(repositoryUrl, "other");
        for (const char* name : kNames) WriteFile(other + "/" + name, kTheirs);
        sandbox.Svn({"delete", "-q", other + "/gone"});
        sandbox.Svn({"commit", "-q", "-m", "theirs", other});
        for (const char* name : kNames) WriteFile(Wc(name), kMine);
        WriteFile(Wc("gone/g.txt"), "edited here\n");
        // postpone leaves the conflicts in the working copy for the tests, and --non-interactive
        // keeps svn from asking about them.
        RunProgram({"svn", "update", "--non-interactive", "--accept", "postpone", wc});
    }

    bool InConflict(const std::string& name) {
        // The closing @ makes svn take the whole name as a path; without it "theirs@full" would be
        // read as the file "theirs" at a peg revision "full".
        const std::string status = sandbox.Svn({"status", Wc(name) + "@"}).out;
        // Column 0 has C for a text conflict, column 6 for a tree conflict. An unchanged item
        // gives an empty status, and the length test keeps both reads in range.
        return status.size() > 6 && (status[0] == 'C' || status[6] == 'C');
    }

    // The names also try paths that are easy to pass wrongly to a command: a space, an @, a
    // leading dash that looks like an option, and a letter outside ASCII.
    static constexpr const char* kNames[] = {"mine full", "theirs@full", "-mine-conflict", "theirs-conflict",
                                             "base",      "working",     "edit\xc3\xa9"};
};

TEST_F(ConflictChoiceTest, EveryChoiceOnATextConflict) {
    struct Case {
        const char* name;
        std::string choice;
        std::string content;  // "" when the file keeps its conflict markers
    };
    const std::vector<Case> cases = {
        {"mine full", kTextChoices[0], kMine},
        {"theirs@full", kTextChoices[1], kTheirs},
        {"-mine-conflict", kTextChoices[2], "M1\n2\n3\n4\nM5\n6\n7\n8\n9\nT10\n"},
        {"theirs-conflict", kTextChoices[3], "T1\n2\n3\n4\nM5\n6\n7\n8\n9\nT10\n"},
        {"base", kTextChoices[4], kBase},
        {"working", kTextChoices[5], ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(InConflict(c.name));
        // Read before resolving, as the working choice must leave the file just as it was, markers
        // included.
        const std::string before = ReadFile(Wc(c.name));
        host.ChooseMenuText(c.choice);
        ResolveConflicts(Shown(), {c.name});
        ASSERT_FALSE(host.menus.empty());
        EXPECT_EQ(host.menus.back().Texts(), kTextChoices);
        EXPECT_EQ(host.menus.back().title, "Resolve conflicts");
        EXPECT_FALSE(InConflict(c.name));
        EXPECT_EQ(ReadFile(Wc(c.name)), c.content.empty() ? before : c.content);
    }
}

TEST_F(ConflictChoiceTest, EditTheFileThenSayWhetherItIsResolved) {
    const std::string name = "edit\xc3\xa9";
    host.ChooseMenuText(kTextChoices[6]);
    host.editorScript.push_back([](const std::string& path) {
        WriteFile(path, "merged by hand\n");
        return int{far::EEC_MODIFIED};
    });
    host.AnswerMessage(kNo);
    ResolveConflicts(Shown(), {name});
    // The file in the panel's folder, whatever the process's current folder.
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].path, Wc(name));
    EXPECT_TRUE(InConflict(name));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Subversion\nIs the conflict in edit\xc3\xa9 resolved?"});

    host.ChooseMenuText(kTextChoices[6]);
    // This time the editor saves nothing. The question still comes, and Yes resolves the conflict
    // with the text written in the first round.
    host.editorScript.push_back([](const std::string&) { return int{far::EEC_NOT_MODIFIED}; });
    host.AnswerMessage(kYes);
    ResolveConflicts(Shown(), {name});
    EXPECT_FALSE(InConflict(name));
    EXPECT_EQ(ReadFile(Wc(name)), "merged by hand\n");
}

TEST_F(ConflictChoiceTest, ATreeConflictIsOfferedWhatSvnAcceptsForIt) {
    ASSERT_TRUE(InConflict("gone"));
    host.ChooseMenuText("&As it is now (working)");
    ResolveConflicts(Shown(), {"gone"});
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].Texts(), (std::vector<std::string>{"&As it is now (working)", kAcceptDeletion}));
    EXPECT_EQ(host.menus[0].bottom, "tree conflict");
    EXPECT_FALSE(InConflict("gone"));
    EXPECT_EQ(ReadFile(Wc("gone/g.txt")), "edited here\n");
}

// The repository deleted what was edited here: accepting the deletion
// resolves the conflict and the item goes, as the repository has it.
TEST_F(ConflictChoiceTest, AnIncomingDeletionCanBeAccepted) {
    ASSERT_TRUE(InConflict("gone"));
    host.ChooseMenuText(kAcceptDeletion);
    ResolveConflicts(Shown(), {"gone"});
    EXPECT_FALSE(platform::PathExists(Wc("gone")));
    EXPECT_EQ(sandbox.Svn({"status", Wc("gone")}).out, "");
    EXPECT_TRUE(host.messages.empty());
    // A text conflict is not offered it.
    host.menus.clear();
    host.EscapeMenu();
    ResolveConflicts(Shown(), {"base"});
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].Texts(), kTextChoices);
}

TEST_F(ConflictChoiceTest, AnItemMovedAwayHereCanTakeTheIncomingEditAtItsNewPlace) {
    const std::string other = sandbox.Checkout(repositoryUrl, "other again");
    WriteFile(other + "/base", "incoming\n");
    sandbox.Svn({"commit", "-q", "-m", "edit", other});
    // Reverting drops the conflict and the edits SetUp left on base, so the update below meets
    // only the move and reports a tree conflict.
    sandbox.Svn({"revert", "-q", Wc("base")});
    sandbox.Svn({"move", "-q", Wc("base"), Wc("moved")});
    RunProgram({"svn", "update", "--non-interactive", "--accept", "postpone", wc});
    ASSERT_TRUE(InConflict("base"));
    // For an item moved here, mine-conflict keeps the move and puts the incoming edit into the
    // file at its new path.
    host.ChooseMenuText(kTextChoices[2]);
    ResolveConflicts(Shown(), {"base"});
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].Texts(), (std::vector<std::string>{kTextChoices[2], kTextChoices[5]}));
    EXPECT_FALSE(InConflict("base"));
    EXPECT_EQ(ReadFile(Wc("moved")), "incoming\n");
}

TEST_F(ConflictChoiceTest, TheWholeFolderTakesAChoiceForTheConflictsThatAcceptIt) {
    host.ChooseMenuText(kTextChoices[1]);
    // An empty list of names stands for the whole folder. The files accept theirs-full; gone does
    // not, and is left in conflict without an error box.
    ResolveConflicts(Shown(), {});
    for (const char* name : kNames) EXPECT_EQ(ReadFile(Wc(name)), kTheirs) << name;
    EXPECT_TRUE(InConflict("gone"));  // svn has no "theirs" for it
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ConflictChoiceTest, EscAndNoConflictLeaveEverythingAsItIs) {
    host.EscapeMenu();
    ResolveConflicts(Shown(), {"working"});
    EXPECT_TRUE(InConflict("working"));
    // One running dialog is expected even though Esc was pressed; a second would mean that svn
    // resolve had started.
    EXPECT_TRUE(host.runningDialogs.size() == 1u) << "svn resolve ran";
    // The conflict is recorded on the folder gone and not on the file inside it, so naming the
    // file finds nothing.
    ResolveConflicts(Shown(), {"gone/g.txt"});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Subversion\nNothing here is in conflict."});
}

}  // namespace
}  // namespace quibel::test
