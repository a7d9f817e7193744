// Commit with a message file written in the host's editor, against real
// repositories.
#include <chrono>
#include <string>

#include "operations/commit.hpp"
#include "platform/files.hpp"
#include "tests/marking/marking_fixture.hpp"

namespace quibel::test {
namespace {

const std::string kListHead =
    "\n"
    "--This line, and those below, will be ignored--\n"
    ": ----------------------------------------------------------------------\n"
    ": Modified and Added Files:\n";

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
        host.SetActivePanel(PanelState::OfFolder(wc).CursorOn("clean.c"));
    }

    std::string Status() { return sandbox.Svn({"status"}, wc).out; }
    std::string Head() { return sandbox.Svn({"info", "--show-item", "revision", url}).out; }

    std::string url, wc;
};

TEST_F(CommitTest, ListsTheChangesAndCommitsTheTypedMessageAlone) {
    MakeThreeChanges();
    host.EditorTypeFirstLineAndSave("Fix the parser");
    host.AnswerMessage(0);
    CommitWithMessage({});

    ASSERT_GE(host.editors.size(), 1u);
    const EditorCall& editor = host.editors[0];
    EXPECT_EQ(editor.title, "SVN commit message");
    EXPECT_EQ(editor.flags, far::EF_DISABLEHISTORY);
    EXPECT_EQ(std::vector<int>({editor.x1, editor.y1, editor.x2, editor.y2}), std::vector<int>(4, -1));
    EXPECT_EQ(editor.startLine, 0);
    EXPECT_EQ(editor.startChar, 1);
    EXPECT_EQ(editor.content, kListHead + ":     a.c\n:     b c.txt\n:     new.c\n");
    EXPECT_EQ(editor.path.rfind(sandbox.Tmp(), 0), 0u) << editor.path;

    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{"Subversion\nCommit the whole folder wc?\n"});

    EXPECT_EQ(Status(), "");
    EXPECT_EQ(NewestLogMessage(url), "Fix the parser\n");
    // The output of svn commit opens straight away.
    ASSERT_EQ(host.editors.size(), 2u);
    EXPECT_EQ(host.editors[1].title, "SVN log");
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
    CommitWithMessage({});
    unsetenv("LANGUAGE");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(NewestLogMessage(url), "Fix the parser\n");
}

TEST_F(CommitTest, SelectionIsCommittedWhileTheFileListsEveryChange) {
    MakeThreeChanges();
    host.SetActivePanel(PanelState::OfFolder(wc).Select({"b c.txt"}));
    host.EditorTypeFirstLineAndSave("Only b");
    host.AnswerMessage(0);
    CommitWithMessage({"b c.txt"});

    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, kListHead + ":     a.c\n:     b c.txt\n:     new.c\n");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{"Subversion\nCommit b c.txt?\n"});
    EXPECT_EQ(Status(), "M       a.c\nA       new.c\n");
    EXPECT_EQ(NewestLogMessage(url), "Only b\n");
}

TEST_F(CommitTest, CopiedFileIsListedByItsName) {
    url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    wc = sandbox.Checkout(url, "wc");
    sandbox.Svn({"copy", "-q", "a.c", "copy of a.c"}, wc);
    host.SetActivePanel(PanelState::OfFolder(wc));
    host.EditorLeaveUnsaved();
    CommitWithMessage({});
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, kListHead + ":     copy of a.c\n");
}

TEST_F(CommitTest, CleanWorkingCopyOpensNothing) {
    url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    wc = sandbox.Checkout(url, "wc");
    sandbox.Svn({"delete", "-q", "a.c"}, wc);  // a change of a kind the list leaves out
    host.SetActivePanel(PanelState::OfFolder(wc));
    CommitWithMessage({});
    EXPECT_TRUE(host.editors.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.runningDialogs.size(), 1u);  // the status scan only
    EXPECT_EQ(Head(), "1\n");
}

TEST_F(CommitTest, LeavingTheEditorUnsavedOrDecliningCommitsNothing) {
    MakeThreeChanges();
    const std::string before = Status();
    host.EditorLeaveUnsaved();
    CommitWithMessage({});
    EXPECT_TRUE(host.messages.empty());

    host.EditorTypeFirstLineAndSave("Not wanted");
    host.AnswerMessage(1);  // Cancel
    CommitWithMessage({});
    host.EditorTypeFirstLineAndSave("Not wanted");
    host.AnswerMessage(-1);  // Esc
    CommitWithMessage({});

    EXPECT_EQ(host.editors.size(), 3u);
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.runningDialogs.size(), 3u);  // three status scans, no commit
    EXPECT_EQ(Status(), before);
    EXPECT_EQ(Head(), "1\n");
}

TEST_F(CommitTest, TemporaryFolderWithABlank) {
    MakeThreeChanges();
    const std::string tmp = sandbox.Root() + "/tmp with blank";
    WriteFile(tmp + "/keep", "");
    setenv("TMP", tmp.c_str(), 1);
    host.EditorTypeFirstLineAndSave("Through a blank");
    host.AnswerMessage(0);
    CommitWithMessage({});
    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].path.rfind(tmp + "/", 0), 0u) << host.editors[0].path;
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(NewestLogMessage(url), "Through a blank\n");
    EXPECT_EQ(FolderNames(tmp), std::vector<std::string>{"keep"});
}

TEST_F(CommitTest, FailingCommitIsReported) {
    MakeThreeChanges();
    const std::string other = sandbox.Checkout(url, "other");
    WriteFile(other + "/a.c", "theirs\n");
    sandbox.Svn({"commit", "-q", "-m", "theirs"}, other);
    host.EditorTypeFirstLineAndSave("Too late");
    host.AnswerMessage(0);  // confirm
    host.AnswerMessage(0);  // open the output
    CommitWithMessage({});
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].flags, far::FMSG_WARNING);
    ASSERT_EQ(host.editors.size(), 2u);
    EXPECT_NE(host.editors[1].content.find("out of date"), std::string::npos) << host.editors[1].content;
    EXPECT_EQ(NewestLogMessage(url), "theirs");
}

TEST_F(CommitTest, FailingStatusEndsTheCommit) {
    url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    wc = sandbox.Checkout(url, "wc");
    WriteFile(wc + "/a.c", "changed\n");
    WriteFile(wc + "/.svn/wc.db", "not a database\n");
    host.SetActivePanel(PanelState::OfFolder(wc));
    host.AnswerMessage(1);
    CommitWithMessage({});
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].flags, far::FMSG_WARNING);
    EXPECT_TRUE(host.editors.empty());
}

TEST_F(CommitTest, BrokenOffScanEndsTheCommit) {
    wc = sandbox.Root() + "/folder";
    WriteFile(wc + "/a.c", "a\n");
    host.SetActivePanel(PanelState::OfFolder(wc));
    UseHelper("say 'M       a.c\\n' sleep 20000");
    host.BreakRunningDialogAfter(std::chrono::milliseconds(200));
    CommitWithMessage({});
    EXPECT_TRUE(host.editors.empty());
    EXPECT_EQ(host.runningDialogs.size(), 1u);
}

TEST_F(CommitTest, BrokenOffCommitLeavesNoFile) {
    wc = sandbox.Root() + "/folder";
    WriteFile(wc + "/-dash.c", "a\n");
    host.SetActivePanel(PanelState::OfFolder(wc).Select({"-dash.c"}));
    const std::string arguments = sandbox.Root() + "/arguments";
    // The helper answers the scan; once the message is saved it stands in for
    // an svn commit that has to be broken off.
    UseHelper("say 'M       -dash.c\\n' exit 0");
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
    CommitWithMessage({"-dash.c"});

    EXPECT_EQ(host.runningDialogs.size(), 2u);
    EXPECT_EQ(ReadFile(arguments), std::string("commit\0--file\0", 14) + messagePath + '\0' + "./-dash.c" + '\0');
    EXPECT_FALSE(platform::PathExists(messagePath));
}

TEST_F(CommitTest, NoTemporaryNameRunsNothing) {
    MakeThreeChanges();
    setenv("TMP", "/proc", 1);
    CommitWithMessage({});
    EXPECT_TRUE(host.runningDialogs.empty());
    EXPECT_TRUE(host.editors.empty());
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quibel::test
