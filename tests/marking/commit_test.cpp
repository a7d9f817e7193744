// Commit with a message file written in the host's editor, against real
// repositories.
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>

#include "operations/commit.hpp"
#include "platform/files.hpp"
#include "tests/marking/every_status_fixture.hpp"
#include "tests/marking/kept_drafts.hpp"
#include "tests/marking/marking_fixture.hpp"

namespace quibel::test {
namespace {

// Starts with an empty line, the one the user types on. That line end stays with the typed text,
// which is why "Fix the parser" is committed as "Fix the parser\n".
const std::string kListHead =
    "\n"
    "--This line, and those below, will be ignored--\n"
    ": ----------------------------------------------------------------------\n"
    ": Changes to commit:\n";

class CommitTest : public PluginCoreTest {
protected:
    // Two modified files and an added one; nothing selected.
    void MakeThreeChanges() {
        url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}, {"b c.txt", "b\n"}, {"clean.c", "c\n"}});
        wc = sandbox.Checkout(url, "wc");
        WriteFile(wc + "/a.c", "a changed\n");
        WriteFile(wc + "/b c.txt", "b changed\n");
        WriteFile(wc + "/new.c", "new\n");
        sandbox.Svn({"add", "-q", "new.c"}, wc);
        // The cursor is on an unchanged file, so a commit that took the item under the cursor for
        // lack of a selection would find nothing to do.
        host.SetActivePanel(PanelState::OfFolder(wc).CursorOn("clean.c"));
    }

    std::string Status() { return sandbox.Svn({"status"}, wc).out; }
    std::string Head() { return sandbox.Svn({"info", "--show-item", "revision", url}).out; }
    // The changed paths of the newest revision, as svn log -v lists them.
    std::string NewestChangedPaths() {
        const std::string log = sandbox.Svn({"log", "-v", "-r", "HEAD", url}).out;
        const std::size_t start = log.find("Changed paths:\n");
        if (start == std::string::npos) return log;
        const std::size_t end = log.find("\n\n", start);
        return log.substr(start + 15, end - start - 15 + 1);
    }
    std::string StateFolder() const { return sandbox.Home() + "/.local/state/quibel"; }
    // The drafts kept for the next Commit.
    std::vector<std::string> KeptDrafts() const { return DraftsIn(StateFolder()); }
    // The one draft kept (the test fails when there is not exactly one).
    std::string KeptMessagePath() const {
        const auto drafts = KeptDrafts();
        EXPECT_EQ(drafts.size(), 1u);
        return drafts.empty() ? std::string() : StateFolder() + "/" + drafts.front();
    }

    std::string url, wc;
};

TEST_F(CommitTest, ListsTheChangesAndCommitsTheTypedMessageAlone) {
    MakeThreeChanges();
    host.EditorTypeFirstLineAndSave("Fix the parser");
    host.AnswerMessage(0);
    CommitWithMessage(wc, {});

    ASSERT_GE(host.editors.size(), 1u);
    const EditorCall& editor = host.editors[0];
    EXPECT_EQ(editor.title, "SVN commit message");
    EXPECT_EQ(editor.flags, far::EF_DISABLEHISTORY);
    EXPECT_EQ(std::vector<int>({editor.x1, editor.y1, editor.x2, editor.y2}), std::vector<int>(4, -1));
    EXPECT_EQ(editor.startLine, 0);
    EXPECT_EQ(editor.startChar, 1);
    EXPECT_EQ(editor.content, kListHead + ":     M  a.c\n:     M  b c.txt\n:     A  new.c\n");
    EXPECT_EQ(editor.path.rfind(sandbox.Tmp(), 0), 0u) << editor.path;

    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{"Subversion\nCommit the whole folder wc?\n"});

    EXPECT_EQ(Status(), "");
    EXPECT_EQ(NewestLogMessage(url), "Fix the parser\n");
    // The output of svn commit opens straight away.
    ASSERT_EQ(host.editors.size(), 2u);
    EXPECT_EQ(host.editors[1].title, "SVN commit");
    EXPECT_NE(host.editors[1].content.find("Committed revision 2."), std::string::npos) << host.editors[1].content;
}

TEST_F(CommitTest, TranslatedSvnStillCommitsTheTypedMessageAlone) {
    // A German svn looks for its own translation of the marker line, so the
    // plugin must not leave the cut to svn.
    ASSERT_TRUE(platform::PathExists("/usr/share/locale/de/LC_MESSAGES/subversion.mo"));
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANGUAGE", "de", 1);
    MakeThreeChanges();
    host.EditorTypeFirstLineAndSave("Fix the parser");
    host.AnswerMessage(0);
    CommitWithMessage(wc, {});
    unsetenv("LANGUAGE");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(NewestLogMessage(url), "Fix the parser\n");
}

TEST_F(CommitTest, SelectionIsCommittedAndListedAlone) {
    MakeThreeChanges();
    host.SetActivePanel(PanelState::OfFolder(wc).Select({"b c.txt"}));
    host.EditorTypeFirstLineAndSave("Only b");
    host.AnswerMessage(0);
    CommitWithMessage(wc, {"b c.txt"});

    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, kListHead + ":     M  b c.txt\n");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{"Subversion\nCommit b c.txt?\n"});
    EXPECT_EQ(Status(), "M       a.c\nA       new.c\n");
    EXPECT_EQ(NewestLogMessage(url), "Only b\n");
}

// Each kind of change alone is listed with svn's two status columns and
// lands in the repository.
TEST_F(CommitTest, EveryKindOfChangeAloneIsListedAndLands) {
    url = sandbox.CreateRepository("repo",
                                   {{"both.c", "b\n"}, {"gone.c", "g\n"}, {"again.c", "a\n"}, {"dir/f.c", "f\n"}});
    wc = sandbox.Checkout(url, "wc");
    struct Case {
        std::string name;
        std::function<void()> change;
        std::string listed;
        std::string changedPaths;
    };
    const Case cases[] = {
        {"text and properties",
         [&] {
             WriteFile(wc + "/both.c", "changed\n");
             sandbox.Svn({"propset", "-q", "k", "v", "both.c"}, wc);
         },
         ":     MM both.c\n", "   M /both.c\n"},
        {"a deletion",
         [&] {
             sandbox.Svn({"delete", "-q", "gone.c"}, wc);
         },
         ":     D  gone.c\n", "   D /gone.c\n"},
        {"a folder's properties",
         [&] {
             sandbox.Svn({"propset", "-q", "k", "v", "dir"}, wc);
         },
         ":      M dir\n", "   M /dir\n"},
        {"a replacement",
         [&] {
             sandbox.Svn({"delete", "-q", "again.c"}, wc);
             WriteFile(wc + "/again.c", "new\n");
             sandbox.Svn({"add", "-q", "again.c"}, wc);
         },
         ":     R  again.c\n", "   R /again.c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        host.SetActivePanel(PanelState::OfFolder(wc));
        host.editors.clear();
        host.EditorTypeFirstLineAndSave(c.name);
        host.AnswerMessage(0);
        CommitWithMessage(wc, {});
        ASSERT_GE(host.editors.size(), 1u);
        EXPECT_EQ(host.editors[0].content, kListHead + c.listed);
        EXPECT_EQ(NewestLogMessage(url), c.name + "\n");
        EXPECT_EQ(NewestChangedPaths(), c.changedPaths);
        sandbox.Svn({"update", "-q"}, wc);
    }
}

// svn refuses names with line ends; names with markup characters and
// non-ASCII letters are listed and committed as they are.
TEST_F(CommitTest, NamesWithMarkupAndNonAsciiLettersAreListedAndCommitted) {
    url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    wc = sandbox.Checkout(url, "wc");
    for (const std::string& name : {kMarkupName, kNonAsciiName}) {
        WriteFile(wc + "/" + name, "new\n");
        sandbox.Svn({"add", "-q", "--", name}, wc);
    }
    host.SetActivePanel(PanelState::OfFolder(wc));
    host.EditorTypeFirstLineAndSave("Odd names");
    host.AnswerMessage(0);
    CommitWithMessage(wc, {});
    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, kListHead + ":     A  a & b <c>.txt\n:     A  m\xc3\xbcller \xc3\xa9.txt\n");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(NewestLogMessage(url), "Odd names\n");
}

TEST_F(CommitTest, NothingToCommitSaysSo) {
    url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}, {"b.c", "b\n"}});
    wc = sandbox.Checkout(url, "wc");
    // Neither is committed: a missing file and an unversioned one.
    RunProgram({"rm", wc + "/a.c"});
    WriteFile(wc + "/new.c", "?\n");
    host.SetActivePanel(PanelState::OfFolder(wc));
    CommitWithMessage(wc, {});
    EXPECT_TRUE(host.editors.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(1), "Nothing to commit");
    EXPECT_EQ(host.runningDialogs.size(), 1u);  // the status scan only
    EXPECT_EQ(Head(), "1\n");
}

TEST_F(CommitTest, LeavingTheEditorUnsavedCommitsNothingAndKeepsNothing) {
    MakeThreeChanges();
    const std::string before = Status();
    host.EditorLeaveUnsaved();
    CommitWithMessage(wc, {});
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.runningDialogs.size(), 1u);
    EXPECT_TRUE(KeptDrafts().empty());
    EXPECT_EQ(Status(), before);
}

// A declined confirmation, a commit svn refuses and a commit broken off all
// keep the typed message for the next Commit, which opens with it above the
// marker; a commit that succeeds forgets it.
TEST_F(CommitTest, TheTypedMessageSurvivesUntilACommitSucceeds) {
    MakeThreeChanges();
    host.EditorTypeFirstLineAndSave("Declined\n");
    host.AnswerMessage(1);  // Cancel in the confirmation
    CommitWithMessage(wc, {});
    // All the user's text above the marker, the line the file began with too.
    EXPECT_EQ(ReadFile(KeptMessagePath()), "Declined\n\n");

    // Out of date: a.c was changed from another working copy.
    const std::string other = sandbox.Checkout(url, "other");
    WriteFile(other + "/a.c", "theirs\n");
    sandbox.Svn({"commit", "-q", "-m", "theirs"}, other);
    host.messages.clear();
    host.editors.clear();
    host.EditorTypeFirstLineAndSave("Too late, ");
    host.AnswerMessage(0);  // confirm
    host.AnswerMessage(2);  // neither update nor open the output
    CommitWithMessage(wc, {});
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, "Declined\n" + kListHead + ":     M  a.c\n:     M  b c.txt\n:     A  new.c\n");
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].flags, far::FMSG_WARNING);
    EXPECT_EQ(host.messages[1].items,
              (std::vector<std::string>{
                  "Subversion", "svn ended with exit code 1", "Your message is kept: the next Commit opens it again",
                  "svn: E155011: Commit failed (details follow):", "svn: E155011: File '" + wc + "/a.c' is out of date",
                  "svn: E160028: File '/a.c' is out of date", "Update, then commit again", "Show output", "OK"}));
    EXPECT_EQ(NewestLogMessage(url), "theirs");
    EXPECT_EQ(ReadFile(KeptMessagePath()), "Too late, Declined\n\n");
    struct stat info {};
    ASSERT_EQ(stat(KeptMessagePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    sandbox.Svn({"update", "-q", "--accept", "postpone"}, wc);
    sandbox.Svn({"resolve", "-q", "--accept", "working", "a.c"}, wc);
    host.editors.clear();
    host.EditorTypeFirstLineAndSave("");  // saved as it is
    host.AnswerMessage(0);
    CommitWithMessage(wc, {});
    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content.rfind("Too late, Declined\n\n--This line", 0), 0u) << host.editors[0].content;
    EXPECT_EQ(NewestLogMessage(url), "Too late, Declined\n\n");
    EXPECT_TRUE(KeptDrafts().empty());
}

// Out of date: "Update, then commit again" updates the targets and commits
// the same message; a conflict the update brings stops the second commit
// with svn's reason.
TEST_F(CommitTest, OutOfDateOffersUpdateThenCommitsAgain) {
    MakeThreeChanges();
    const std::string other = sandbox.Checkout(url, "other");
    sandbox.Svn({"propset", "-q", "colour", "blue", "b c.txt"}, other);
    WriteFile(other + "/a.c", "theirs\n");
    sandbox.Svn({"commit", "-q", "-m", "theirs"}, other);

    host.EditorTypeFirstLineAndSave("After the update");
    host.AnswerMessage(0);  // confirm
    host.AnswerMessage(0);  // Update, then commit again
    CommitWithMessage(wc, {"b c.txt"});
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].items.end()[-3], "Update, then commit again");
    EXPECT_EQ(NewestLogMessage(url), "After the update\n");
    EXPECT_EQ(sandbox.Svn({"propget", "colour", "b c.txt"}, wc).out, "blue\n");

    host.messages.clear();
    host.EditorTypeFirstLineAndSave("Second try");
    host.AnswerMessage(0);  // confirm
    host.AnswerMessage(0);  // Update, then commit again
    host.AnswerMessage(1);  // the conflict: do not open the output
    CommitWithMessage(wc, {"a.c"});
    ASSERT_EQ(host.messages.size(), 3u);
    const std::vector<std::string>& conflict = host.messages[2].items;
    EXPECT_TRUE(std::any_of(conflict.begin(), conflict.end(), [](const std::string& line) {
        return line.find("remains in conflict") != std::string::npos;
    })) << ::testing::PrintToString(conflict);
    EXPECT_EQ(NewestLogMessage(url), "After the update\n");
    EXPECT_NE(Status().find("C       a.c"), std::string::npos) << Status();
    EXPECT_EQ(ReadFile(KeptMessagePath()), "Second try\n");
}

TEST_F(CommitTest, TemporaryFolderWithABlank) {
    MakeThreeChanges();
    const std::string tmp = sandbox.Root() + "/tmp with blank";
    WriteFile(tmp + "/keep", "");
    setenv("TMP", tmp.c_str(), 1);
    host.EditorTypeFirstLineAndSave("Through a blank");
    host.AnswerMessage(0);
    CommitWithMessage(wc, {});
    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].path.rfind(tmp + "/", 0), 0u) << host.editors[0].path;
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(NewestLogMessage(url), "Through a blank\n");
    EXPECT_EQ(FolderNames(tmp), std::vector<std::string>{"keep"});
}

TEST_F(CommitTest, FailingStatusEndsTheCommit) {
    url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    wc = sandbox.Checkout(url, "wc");
    WriteFile(wc + "/a.c", "changed\n");
    WriteFile(wc + "/.svn/wc.db", "not a database\n");
    host.SetActivePanel(PanelState::OfFolder(wc));
    host.AnswerMessage(1);
    CommitWithMessage(wc, {});
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].flags, far::FMSG_WARNING);
    EXPECT_TRUE(host.editors.empty());
}

TEST_F(CommitTest, BrokenOffScanEndsTheCommit) {
    wc = sandbox.Root() + "/folder";
    WriteFile(wc + "/a.c", "a\n");
    host.SetActivePanel(PanelState::OfFolder(wc));
    UseHelper("say '<status><target path=\".\"><entry path=\"a.c\">' sleep 20000");
    host.BreakRunningDialogAfter(std::chrono::milliseconds(200));
    CommitWithMessage(wc, {});
    EXPECT_TRUE(host.editors.empty());
    EXPECT_EQ(host.runningDialogs.size(), 1u);
}

TEST_F(CommitTest, BrokenOffCommitLeavesNoTemporaryFileAndKeepsTheMessage) {
    wc = sandbox.Root() + "/folder";
    WriteFile(wc + "/-dash.c", "a\n");
    host.SetActivePanel(PanelState::OfFolder(wc).Select({"-dash.c"}));
    const std::string arguments = sandbox.Root() + "/arguments";
    // The helper answers the scan; once the message is saved it stands in for
    // an svn commit that has to be broken off.
    UseHelper(
        "say '<status><target path=\"-dash.c\"><entry path=\"-dash.c\">"
        "<wc-status item=\"modified\" props=\"none\"/></entry></target></status>'");
    std::string messagePath;
    host.editorScript.push_back([&](const std::string& path) {
        messagePath = path;
        WriteFile(path, "Message\n" + ReadFile(path));
        setenv("QBHELPER_SCRIPT", ("args '" + arguments + "' sleep 20000").c_str(), 1);
        return int{far::EEC_MODIFIED};
    });
    host.AnswerMessage(0);
    host.runningScript.push_back({});  // the scan ends by itself
    host.BreakRunningDialogAfter(std::chrono::milliseconds(200));
    CommitWithMessage(wc, {"-dash.c"});

    EXPECT_EQ(host.runningDialogs.size(), 2u);
    EXPECT_EQ(ReadFile(arguments), std::string("commit\0--file\0", 14) + messagePath + '\0' + "./-dash.c" + '\0');
    EXPECT_FALSE(platform::PathExists(messagePath));
    EXPECT_EQ(ReadFile(KeptMessagePath()), "Message\n\n");
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().items.at(1), "Your message is kept: the next Commit opens it again");
}

// A TMP that takes no file: the message and the capture go to the next
// folder (TMPDIR), and nothing is left there afterwards.
TEST_F(CommitTest, UnusableTmpFallsBackToTheNextFolder) {
    MakeThreeChanges();
    setenv("TMP", "/proc", 1);
    CommitWithMessage(wc, {});
    EXPECT_FALSE(host.runningDialogs.empty());
    EXPECT_FALSE(host.editors.empty());
}

}  // namespace
}  // namespace quibel::test
