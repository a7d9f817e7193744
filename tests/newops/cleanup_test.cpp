// A working copy left locked by a commit killed in the middle: Cleanup on its
// root, and the offer to clean up (then to repeat) after a command fails on it.
#include <cstdlib>

#include "operations/cleanup.hpp"
#include "operations/commit.hpp"
#include "operations/move_copy.hpp"
#include "operations/svn_run.hpp"
#include "platform/files.hpp"
#include "services/host_context.hpp"
#include "tests/newops/newops_fixture.hpp"

namespace quibel::test {
namespace {

constexpr int kCleanUp = 0, kShowOutput = 1, kCancel = 2;
constexpr int kRepeat = 0;

class CleanupTest : public NewOpsTest {
protected:
    void SetUp() override {
        NewOpsTest::SetUp();
        MakeWorkingCopy({{"a.txt", "a\n"}, {"sub/b.txt", "b\n"}});
        LockByKilledCommit("a.txt");
    }
};

TEST_F(CleanupTest, CleansTheRootFromASubfolder) {
    ShowFolder(Wc("sub"));
    EXPECT_TRUE(CleanUpWorkingCopy(Shown(), true));
    ExpectUnlocked();
    // svn cleanup writes nothing: a box says it is done.
    EXPECT_TRUE(host.editors.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items,
              (std::vector<std::string>{"Subversion", "The working copy " + wc + " is cleaned up.", "OK"}));
}

TEST_F(CleanupTest, AFailedCommandOffersCleanUpAndThenRepeatsIt) {
    AnswerWithEdit(kDialogOk, "renamed.txt");
    host.AnswerMessage(kCleanUp);
    host.AnswerMessage(kRepeat);
    MoveOrCopy(Transfer::Move, Shown(), {"a.txt"});
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].items,
              (std::vector<std::string>{"Subversion", "svn ended with exit code 1",
                                        "E155004: '" + wc + "' is already locked.",
                                        "The working copy is locked, or an earlier operation did not finish.",
                                        "Clean up", "Show output", "Cancel"}));
    EXPECT_EQ(host.messages[1].items,
              (std::vector<std::string>{"Subversion", "The working copy is cleaned up. Repeat the command?", "Repeat",
                                        "Cancel"}));
    const std::string status = Status();
    EXPECT_NE(status.find("A  +    renamed.txt"), std::string::npos) << status;
    ExpectUnlocked();
}

// Commit, Checkout and Export get the same offer: here a commit, repeated
// with the same message after the cleanup.
TEST_F(CleanupTest, ACommitOnALockedWorkingCopyOffersCleanUpThenCommits) {
    ASSERT_TRUE(platform::RemoveFile(sandbox.Root() + "/repo/hooks/pre-commit").ok());  // the one that held the lock
    WriteFile(Wc("sub/b.txt"), "changed\n");
    host.EditorTypeFirstLineAndSave("after the cleanup");
    host.AnswerMessage(0);  // the confirmation
    host.AnswerMessage(kCleanUp);
    host.AnswerMessage(kRepeat);
    EXPECT_TRUE(CommitWithMessage(wc, {"sub/b.txt"}));
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[1].items.at(3), "The working copy is locked, or an earlier operation did not finish.");
    ExpectUnlocked();
    EXPECT_NE(sandbox.Svn({"log", "-l", "1", repositoryUrl}).out.find("after the cleanup"), std::string::npos);
}

TEST_F(CleanupTest, TheOfferDeclinedLeavesTheLockOrShowsTheOutput) {
    AnswerWithEdit(kDialogOk, "renamed.txt");
    host.AnswerMessage(kShowOutput);
    MoveOrCopy(Transfer::Move, Shown(), {"a.txt"});
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("E155004"), std::string::npos) << host.editors[0].content;
    AnswerWithEdit(kDialogOk, "renamed.txt");
    host.AnswerMessage(kCancel);
    MoveOrCopy(Transfer::Move, Shown(), {"a.txt"});
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_NE(RunProgram({"svn", "update", wc}).exitCode, 0) << "cleaned up without being asked";
}

// A command broken off may have left the working copy half changed: Clean up
// is offered then, unless the command only reads.
TEST(CleanupOffer, AfterABreakOnlyForACommandThatChangesTheWorkingCopy) {
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
    FillHostContext(host.StartupInfo());
    setenv("SVN", QUIBEL_TEST_HELPER, 1);
    setenv("QBHELPER_SCRIPT", "sleep 20000", 1);
    setenv("QUIBEL_BREAK_GRACE_MS", "300", 1);
    for (const bool changes : {true, false}) {
        SCOPED_TRACE(changes);
        host.messages.clear();
        host.BreakRunningDialogAfter(std::chrono::milliseconds(100));
        host.AnswerMessage(0);  // the box Run shows after the break
        host.AnswerMessage(kCancel);
        EXPECT_FALSE(RunAndShowResult(SvnCommand("update", sandbox.Root()), {.changesWorkingCopy = changes}));
        ASSERT_FALSE(host.messages.empty());
        const bool offered = host.messages.back().items.size() == 6 && host.messages.back().items[3] == "Clean up";
        EXPECT_EQ(offered, changes);
        // The host's code for a break, as a signed number.
        if (offered) { EXPECT_EQ(host.messages.back().items[1], "svn ended with exit code -1073741510"); }
    }
    unsetenv("SVN");
    unsetenv("QBHELPER_SCRIPT");
}

}  // namespace
}  // namespace quibel::test
