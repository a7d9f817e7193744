// A working copy left locked by a commit killed in the middle: Cleanup on its
// root, and the offer to clean up (then to repeat) after a command fails on it.
#include "operations/cleanup.hpp"
#include "operations/move_copy.hpp"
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
    EXPECT_TRUE(CleanUpWorkingCopy(true));
    ExpectUnlocked();
    EXPECT_EQ(host.editors.size(), 1u);  // svn's output, as after every command
}

TEST_F(CleanupTest, AFailedCommandOffersCleanUpAndThenRepeatsIt) {
    AnswerWithEdit(kDialogOk, "renamed.txt");
    host.AnswerMessage(kCleanUp);
    host.AnswerMessage(kRepeat);
    MoveOrCopy(Transfer::Move, {"a.txt"});
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].items,
              (std::vector<std::string>{"Subversion", "svn ended with exit code 1",
                                        "The working copy is locked, or an earlier operation did not finish.",
                                        "Clean up", "Show output", "Cancel"}));
    EXPECT_EQ(host.messages[1].items,
              (std::vector<std::string>{"Subversion", "The working copy is cleaned up. Repeat the command?", "Repeat",
                                        "Cancel"}));
    const std::string status = Status();
    EXPECT_NE(status.find("A  +    renamed.txt"), std::string::npos) << status;
    ExpectUnlocked();
}

TEST_F(CleanupTest, TheOfferDeclinedLeavesTheLockOrShowsTheOutput) {
    AnswerWithEdit(kDialogOk, "renamed.txt");
    host.AnswerMessage(kShowOutput);
    MoveOrCopy(Transfer::Move, {"a.txt"});
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("E155004"), std::string::npos) << host.editors[0].content;
    AnswerWithEdit(kDialogOk, "renamed.txt");
    host.AnswerMessage(kCancel);
    MoveOrCopy(Transfer::Move, {"a.txt"});
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_NE(RunProgram({"svn", "update", wc}).exitCode, 0) << "cleaned up without being asked";
}

}  // namespace
}  // namespace quibel::test
