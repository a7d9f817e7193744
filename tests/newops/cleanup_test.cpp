// A working copy left locked by a commit killed in the middle: Cleanup on its
// root, and the offer to clean up (then to repeat) after a command fails on it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "operations/cleanup.hpp"
#include "operations/move_copy.hpp"
#include "platform/files.hpp"
#include "tests/newops/newops_fixture.hpp"

extern char** environ;

namespace quibel::test {
namespace {

constexpr int kCleanUp = 0, kShowOutput = 1, kCancel = 2;
constexpr int kRepeat = 0;

class CleanupTest : public NewOpsTest {
protected:
    void SetUp() override {
        NewOpsTest::SetUp();
        MakeWorkingCopy({{"a.txt", "a\n"}, {"sub/b.txt", "b\n"}});
        LockByKilledCommit();
    }

    // A pre-commit hook holds the commit until the test lets it go; svn is
    // killed while it waits, with the working copy locked for the commit.
    void LockByKilledCommit() {
        const std::string repository = sandbox.Root() + "/repo";
        const std::string started = sandbox.Root() + "/hook-started";
        const std::string release = sandbox.Root() + "/hook-release";
        WriteFile(repository + "/hooks/pre-commit", "#!/bin/sh\ntouch '" + started +
                                                        "'\nfor i in $(seq 600); do [ -e '" + release +
                                                        "' ] && exit 1; sleep 0.05; done\nexit 1\n");
        ASSERT_EQ(chmod((repository + "/hooks/pre-commit").c_str(), 0755), 0);
        WriteFile(Wc("a.txt"), "changed\n");
        std::vector<std::string> words = {"svn", "--non-interactive", "commit", "-m", "never", wc};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(posix_spawnp(&child, "svn", nullptr, nullptr, argv.data(), environ), 0);
        for (int i = 0; i < 1200 && !platform::PathExists(started); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(platform::PathExists(started)) << "the commit never reached its hook";
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        WriteFile(release, "");
        ASSERT_NE(RunProgram({"svn", "update", wc}).exitCode, 0) << "the working copy is not locked";
    }

    void ExpectUnlocked() { EXPECT_EQ(RunProgram({"svn", "update", "-q", wc}).exitCode, 0); }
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
