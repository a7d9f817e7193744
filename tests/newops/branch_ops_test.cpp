// Merge and changelists through the operations menu's Branches submenu, with
// real svn: every eligible revision or a picked one, the trial run first, the
// mergeinfo recorded, conflicts left for Resolved; a changelist's commit
// commits only its members.
#include <cstring>

#include "operations/merge.hpp"
#include "tests/newops/newops_fixture.hpp"

namespace quibel::test {
namespace {

// Positions of the buttons for AnswerMessage, counted from 0: in the box after a trial run, 0 is
// Merge and 1 is Cancel.
constexpr int kConfirm = 0, kDecline = 1;
// The merge dialog's items.
constexpr int kMergeSource = 2, kMergeTyped = 4, kMergeRevisions = 5, kMergeReverse = 7, kMergeTryFirst = 10,
              kMergeOk = 12;

// Writes into the item's own buffer: a text longer than the buffer is cut and still ends in a
// null. The "%s" keeps a percent sign in the text from being read as a format.
void SetText(far::FarDialogItem& item, const std::string& text) {
    std::snprintf(item.Data, sizeof item.Data, "%s", text.c_str());
}

// Each test merges from the branch into wc, the trunk's working copy. The answers for menus,
// dialogs and boxes are queued first; Go or Open then makes one OpenPlugin call that plays them.
class BranchOpsTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        // The files make r1 and the copy below makes r2, so a test's first commit is r3. The
        // revision numbers the tests expect rest on this.
        repositoryUrl = sandbox.CreateRepository("repo", {{"trunk/a.txt", "one\ntwo\n"}, {"trunk/b.txt", "b\n"}});
        sandbox.Svn({"copy", "-q", "-m", "branch", repositoryUrl + "/trunk", repositoryUrl + "/branch"},
                    sandbox.Root());  // r2
        branch = sandbox.Checkout(repositoryUrl + "/branch", "branch");
        wc = sandbox.Checkout(repositoryUrl + "/trunk", "trunk");
    }

    // Commits content into file of the branch's working copy.
    void CommitOnBranch(const std::string& file, const std::string& content, const std::string& message) {
        // Replaces the whole file. Each call makes one revision, so the order of the calls settles
        // which number a change gets.
        WriteFile(branch + "/" + file, content);
        sandbox.Svn({"commit", "-q", "-m", message}, branch);
    }

    void Open(PanelState panel, const std::vector<std::string>& entries) {
        host.SetActivePanel(std::move(panel));
        for (const std::string& entry : entries) host.ChooseMenuText(entry);
        EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0), far::INVALID_HANDLE_VALUE);
    }

    // Merge chosen in the menus, its dialog answered with the source and what
    // else fill sets; the panel's menu is opened by Go.
    void AnswerMerge(const std::string& source, std::function<void(std::span<far::FarDialogItem>)> fill = {}) {
        host.ChooseMenuText("&Branches >");
        host.ChooseMenuText("&Merge...");
        // The answer runs only when Go opens the dialog, after this method has returned, so source
        // and fill are captured by copy. fill runs last and can still change the source.
        host.AnswerDialog(kMergeOk, [source, fill](std::span<far::FarDialogItem> items) {
            SetText(items[kMergeSource], source);
            if (fill) fill(items);
        });
    }

    void Go(PanelState panel = {}) {
        host.SetActivePanel(panel.curDir.empty() ? PanelState::OfFolder(wc) : std::move(panel));
        EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0), far::INVALID_HANDLE_VALUE);
    }

    // Looks through every viewer collected so far, so a text shown by an earlier Go counts too.
    bool ViewerShows(const std::string& text) const {
        for (const ViewerCall& viewer : host.viewers)
            if (viewer.content.find(text) != std::string::npos) return true;
        return false;
    }

    std::string branch;
};

TEST_F(BranchOpsTest, EveryEligibleRevisionTriedFirstThenMergedWithItsMergeinfo) {
    CommitOnBranch("a.txt", "one\nTWO\n", "second line louder");  // r3
    CommitOnBranch("b.txt", "B\n", "b louder");                   // r4
    sandbox.Svn({"update", "-q"}, wc);

    // The trial run is shown and declined: nothing changes.
    AnswerMerge("^/branch");
    // Both revisions start out picked and the entry's text carries their number, so with one
    // missing or unpicked this text would not match.
    host.ChooseMenuText("Merge the 2 picked revision(s)");
    host.AnswerMessage(kDecline);
    Go();
    ASSERT_FALSE(host.menus.empty());
    // A reference into host.menus: read it before the next Go, which adds menus to the same list.
    const MenuCall& picks = host.menus.back();
    EXPECT_EQ(picks.title, "SVN: Revisions to merge");
    ASSERT_EQ(picks.items.size(), 3u);
    EXPECT_TRUE(std::string(picks.items[0].Text).starts_with("r3  ")) << picks.items[0].Text;
    EXPECT_EQ(picks.items[0].Checked, 1);
    EXPECT_TRUE(std::string(picks.items[0].Text).ends_with("  second line louder")) << picks.items[0].Text;
    EXPECT_EQ(picks.items[1].Checked, 1);
    EXPECT_TRUE(ViewerShows("U    a.txt")) << "the trial run's output";
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(MessageTexts().back(),
              "Subversion\nThat was a trial run: nothing changed. Merge for real now?\n&Merge\nCancel");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Property("svn:mergeinfo", wc), "");

    // Accepted: the merge, and the mergeinfo it recorded.
    AnswerMerge("^/branch");
    host.ChooseMenuText("Merge the 2 picked revision(s)");
    host.AnswerMessage(kConfirm);
    Go();
    EXPECT_EQ(ReadFile(Wc("a.txt")), "one\nTWO\n");
    EXPECT_EQ(ReadFile(Wc("b.txt")), "B\n");
    // r3 and r4 are neighbours, so svn writes them as the one range 3-4.
    EXPECT_EQ(Property("svn:mergeinfo", wc), "/branch:3-4");
    EXPECT_TRUE(ViewerShows("svn:mergeinfo of . after the merge:\n/branch:3-4")) << host.viewers.back().content;

    // Nothing is left to merge.
    sandbox.Svn({"commit", "-q", "-m", "merged"}, wc);
    sandbox.Svn({"update", "-q"}, wc);
    // No pick and no box answer is queued: with 3-4 in the mergeinfo no revision is eligible, and
    // the message comes in place of the list.
    AnswerMerge("^/branch");
    Go();
    EXPECT_EQ(MessageTexts().back(), "Subversion\nEvery revision of ^/branch is merged here already.");
}

TEST_F(BranchOpsTest, ARepositoryPanelOppositeProposesTheSource) {
    PanelState repository;
    repository.plugin = true;  // as the host describes a plugin panel opposite
    repository.curDir = repositoryUrl + "/branch";
    host.anotherPanel = repository;
    host.ChooseMenuText("&Branches >");
    host.ChooseMenuText("&Merge...");
    // Leaving the dialog with -1 stops before any merge; only the state the dialog opened with is
    // checked.
    host.dialogScript.push_back([](std::span<far::FarDialogItem>) { return -1; });  // Esc
    Go();
    ASSERT_FALSE(host.dialogs.empty());
    EXPECT_STREQ(host.dialogs.back().before[kMergeSource].Data, (repositoryUrl + "/branch").c_str());
}

TEST_F(BranchOpsTest, APickedRevisionATypedListAndAReverseMerge) {
    CommitOnBranch("a.txt", "one\nTWO\n", "a");  // r3
    CommitOnBranch("b.txt", "B\n", "b");         // r4
    sandbox.Svn({"update", "-q"}, wc);

    // r3 left out of the picks: only r4 is merged.
    AnswerMerge("^/branch", [](std::span<far::FarDialogItem> items) { items[kMergeTryFirst].Selected = 0; });
    // Choosing a checked revision takes its mark off. Item 0 is r3, so the number in the merge
    // entry falls from 2 to 1.
    host.ChooseMenuIndex(0);
    host.ChooseMenuText("Merge the 1 picked revision(s)");
    host.AnswerMessage(kConfirm);
    Go();
    EXPECT_EQ(Property("svn:mergeinfo", wc), "/branch:4");
    EXPECT_EQ(ReadFile(Wc("a.txt")), "one\ntwo\n");
    EXPECT_EQ(ReadFile(Wc("b.txt")), "B\n");

    // A typed list, then the same taken out again.
    for (const bool reverse : {false, true}) {
        // Nothing is committed between the rounds, so their order matters. The first adds r3 to
        // the r4 merged above, and the mergeinfo goes from 4 to 3-4; the second takes r3 out,
        // which brings back 4 and the old second line.
        AnswerMerge("^/branch", [reverse](std::span<far::FarDialogItem> items) {
            // The script writes the items directly, so the choice is moved by hand: off the item
            // before kMergeTyped, on to kMergeTyped.
            items[kMergeTyped - 1].Selected = 0;
            items[kMergeTyped].Selected = 1;
            SetText(items[kMergeRevisions], "-c 3");
            items[kMergeReverse].Selected = reverse;
            items[kMergeTryFirst].Selected = 0;
        });
        // With the trial run off there is still one box to confirm.
        host.AnswerMessage(kConfirm);
        Go();
        EXPECT_EQ(ReadFile(Wc("a.txt")), reverse ? "one\ntwo\n" : "one\nTWO\n");
        EXPECT_EQ(Property("svn:mergeinfo", wc), reverse ? "/branch:4" : "/branch:3-4");
    }

    // What is not a revision list never reaches svn.
    AnswerMerge("^/branch", [](std::span<far::FarDialogItem> items) {
        items[kMergeTyped - 1].Selected = 0;
        items[kMergeTyped].Selected = 1;
        SetText(items[kMergeRevisions], "-c 3 --force");
    });
    Go();
    EXPECT_EQ(MessageTexts().back(), "Error\n Give the revisions as -c LIST or -r FROM:TO");
}

TEST_F(BranchOpsTest, AConflictingMergeLeavesTheConflictForResolved) {
    CommitOnBranch("a.txt", "one\nbranch\n", "branch side");  // r3
    WriteFile(Wc("a.txt"), "one\ntrunk\n");
    sandbox.Svn({"commit", "-q", "-m", "trunk side"}, wc);  // r4
    sandbox.Svn({"update", "-q"}, wc);

    AnswerMerge("^/branch", [](std::span<far::FarDialogItem> items) { items[kMergeTryFirst].Selected = 0; });
    host.ChooseMenuText("Merge the 1 picked revision(s)");
    host.AnswerMessage(kConfirm);
    Go();
    // The leading newline asks for a line above a.txt's. It is the folder's own, changed because
    // the merge records its mergeinfo in spite of the conflict.
    EXPECT_NE(Status().find("\nC       a.txt\n"), std::string::npos) << Status();
    EXPECT_NE(MessageTexts().back().find("resolve them with Resolved"), std::string::npos) << MessageTexts().back();

    // host.menus still holds the merge's menus, so the new ones are counted from here.
    const std::size_t menus = host.menus.size();
    Open(PanelState::OfFolder(wc).CursorOn("a.txt"), {"R&esolved"});
    ASSERT_EQ(host.menus.size(), menus + 2) << "the operations menu, then how to resolve";
    EXPECT_EQ(host.menus.back().title, "Resolve conflicts");
}

TEST(ChangeListTest, RunsOfConsecutiveRevisionsAndReversedOnes) {
    // The numbers may come in any order; they go out sorted with neighbours joined: 3, 4, 5 give
    // 3-5, 7 stays alone, 9 and 10 give 9-10.
    EXPECT_EQ(ChangeList({7, 3, 4, 5, 9, 10}, false), "3-5,7,9-10");
    // For a reverse merge each number gets its own minus sign, and neighbours are not joined into
    // a range.
    EXPECT_EQ(ChangeList({4, 3}, true), "-3,-4");
    EXPECT_EQ(ChangeList({12}, false), "12");
}

class ChangelistTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        MakeWorkingCopy({{"a.txt", "1\n"}, {"b.txt", "1\n"}, {"c.txt", "1\n"}});
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(Wc(name), "2\n");
    }

    void Open(PanelState panel, const std::vector<std::string>& entries) {
        host.SetActivePanel(std::move(panel));
        for (const std::string& entry : entries) host.ChooseMenuText(entry);
        EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0), far::INVALID_HANDLE_VALUE);
    }

    // Only queues the choices. A test can then queue dialog and box answers too, and run it all
    // with an Open whose entries are empty.
    void Choose(const std::vector<std::string>& entries) {
        for (const std::string& entry : entries) host.ChooseMenuText(entry);
    }

    void PutIntoChangelist(PanelState panel, const std::string& name) {
        Choose({"&Branches >", "C&hangelist..."});
        AnswerWithEdit(6, name);
        host.AnswerMessage(kConfirm);
        Open(std::move(panel), {});
    }
};

TEST_F(ChangelistTest, ACommitOfOneChangelistCommitsOnlyItsMembers) {
    PutIntoChangelist(PanelState::OfFolder(wc).Select({"a.txt", "b.txt"}), "first");
    EXPECT_EQ(Status(), "M       c.txt\n\n--- Changelist 'first':\nM       a.txt\nM       b.txt\n");

    // Mark by changelist selects its members.
    Choose({"Mar&k >", "C&hangelist...", "first"});
    Open(PanelState::OfFolder(wc), {});
    // The marks are read back from the host's active panel, since the PanelState given to Open was
    // moved away.
    const PanelState& shown = host.ActivePanel();
    std::vector<std::string> marked;
    for (const PanelItemSpec& item : shown.items)
        if (item.selected) marked.push_back(item.name);
    EXPECT_EQ(marked, (std::vector<std::string>{"a.txt", "b.txt"}));

    // Commit: only the changelist, kept afterwards; the message file lists by changelist.
    constexpr int kOnlyFirst = 2, kKeepChangelists = 3, kCommitOk = 5;
    Choose({"&Commit"});
    host.AnswerDialog(kCommitOk, [](std::span<far::FarDialogItem> items) {
        items[1].Selected = 0;
        items[kOnlyFirst].Selected = 1;
        // Without this svn takes committed files out of their changelist, and the status below
        // would have no block for "first".
        items[kKeepChangelists].Selected = 1;
    });
    host.EditorTypeFirstLineAndSave("first only");
    host.AnswerMessage(kConfirm);
    Open(PanelState::OfFolder(wc), {});
    std::string message;
    for (const EditorCall& editor : host.editors)
        if (editor.title == "SVN commit message") message = editor.content;
    EXPECT_NE(message.find(": Changelist first:\n:     M  a.txt\n:     M  b.txt\n"), std::string::npos) << message;
    EXPECT_EQ(message.find("c.txt"), std::string::npos) << message;
    // Blanks stand where M was: a.txt and b.txt are committed and unchanged, and are listed only
    // because they are still members.
    EXPECT_EQ(Status(), "M       c.txt\n\n--- Changelist 'first':\n        a.txt\n        b.txt\n");
    // With -v the log lists the paths the newest revision changed, so this checks from the
    // repository's side that c.txt was left out.
    EXPECT_EQ(sandbox.Svn({"log", "-q", "-v", "-r", "HEAD", repositoryUrl}, wc).out.find("c.txt"), std::string::npos);

    // Taken out of the changelist again.
    Choose({"&Branches >", "C&hangelist..."});
    host.AnswerDialog(6, [](std::span<far::FarDialogItem> items) {
        items[3].Selected = 0;
        items[4].Selected = 1;
    });
    host.AnswerMessage(kConfirm);
    Open(PanelState::OfFolder(wc).Select({"a.txt", "b.txt"}), {});
    // A changelist is gone with its last member, and a.txt and b.txt, being unchanged, drop out of
    // the status.
    EXPECT_EQ(Status(), "M       c.txt\n");
}

}  // namespace
}  // namespace quibel::test
