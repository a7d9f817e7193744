// Running a child under the running dialog and capturing what it writes, the
// native cases: system calls made to fail, signals, descriptors, locales and
// real svn. The cases both systems run are in runner_shared_test.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/files.hpp"
#include "platform/posix/system_calls.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"
#include "tests/support/byte_pattern.hpp"
#include "tests/support/run_result_print.hpp"
#include "tests/support/run_together_cases.hpp"
#include "tests/support/runner_fixture.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

// The child lists the descriptor numbers it finds open. An inherited one would matter beyond
// tidiness: a stray copy of a pipe's write end keeps the reader from ever seeing the end of the
// stream.
TEST_F(RunnerTest, ChildHoldsOnlyItsThreeStandardStreams) {
    // A descriptor the host left inheritable must not reach svn either.
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const std::string fdsFile = sandbox.Root() + "/fds";
    SvnCommand command;
    EXPECT_EQ(RunScript("fds " + fdsFile, command), RunResult::ExitedWith(0));
    close(leaked);
    EXPECT_EQ(ReadFile(fdsFile), "0\n1\n2\n");
}

TEST_F(RunnerTest, ChildGetsAUtf8CharacterTypeInAPlainLocale) {
    setenv("LC_ALL", "C", 1);
    setenv("LANG", "C", 1);
    SvnCommand command;
    EXPECT_EQ(RunScript("env LC_CTYPE env LC_ALL env LANG", command), RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), "LC_CTYPE=C.UTF-8\nLC_ALL unset\nLANG=C\n");
}

TEST_F(RunnerTest, Utf8LocaleIsLeftAsItIs) {
    unsetenv("LC_ALL");
    setenv("LC_CTYPE", "en_US.UTF-8", 1);
    SvnCommand command;
    EXPECT_EQ(RunScript("env LC_CTYPE", command), RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), "LC_CTYPE=en_US.UTF-8\n");
}

TEST_F(RunnerTest, BreakEndsAChildThatHonoursIt) {
    host.BreakRunningDialogAfter(std::chrono::milliseconds(300));
    host.AnswerMessage(1);  // the result box: do not open the output
    SvnCommand command;
    EXPECT_EQ(RunScript("say partial sleep 20000 exit 0", command), RunResult::BrokenOff());
    ASSERT_EQ(host.runningDialogs.size(), 1u);
    // The dialog says it is stopping until svn has ended.
    const std::vector<std::string> latest = host.runningDialogs[0].TextsOf(3);
    ASSERT_FALSE(latest.empty());
    EXPECT_EQ(latest.back().rfind("Stopping... 0 s", 0), 0u) << latest.back();
    // One box, and Run deletes the file.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].flags, far::FMSG_WARNING);
    EXPECT_EQ(host.messages[0].items, (std::vector<std::string>{"Subversion", "svn was stopped", "Show output", "OK"}));
    EXPECT_FALSE(platform::PathExists(capture->OutputPath()));
}

// The second Break ends a child that ignores the first at once, not after
// the grace period.
TEST_F(RunnerTest, SecondBreakTerminatesAtOnce) {
    // Replaces the 300 ms of SetUp. With a full minute of grace, an end within a second of the
    // second Break can only come from that Break.
    setenv("QUIBEL_BREAK_GRACE_MS", "60000", 1);
    host.BreakRunningDialogTwice(std::chrono::milliseconds(200), std::chrono::milliseconds(500));
    host.AnswerMessage(1);
    SvnCommand command;
    EXPECT_EQ(RunScript("ignore-int say x sleep 60000", command), RunResult::Terminated());
    const RunningDialogCall& dialog = host.runningDialogs.at(0);
    ASSERT_TRUE(dialog.secondStopAt.has_value());
    // Measured from the second Break to the closing of the dialog, not from the start of the run,
    // so a slow start of the child does not count.
    EXPECT_LT(dialog.closedAt - *dialog.secondStopAt, std::chrono::milliseconds(1000));
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(RunnerTest, EscapeInTheRunningDialogBreaksLikeTheButton) {
    host.EscapeRunningDialogAfter(std::chrono::milliseconds(200));
    host.AnswerMessage(-1);
    SvnCommand command;
    EXPECT_EQ(RunScript("sleep 20000", command), RunResult::BrokenOff());
    EXPECT_TRUE(host.runningDialogs[0].firstStopAt.has_value());
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(platform::PathExists(capture->OutputPath()));
}

// A command that cannot start ends the run of the others: the one started
// before it is terminated at once, the one after it never starts, and the
// user sees one box.
TEST_F(RunnerTest, CommandRunTogetherThatCannotStartEndsTheOthers) {
    setenv("QBHELPER_SCRIPT", "sleep 20000", 1);
    host.runningDialogs.clear();
    host.messages.clear();
    // Static because the replacement has to be a lambda without captures to fit the function
    // pointer. It is set to zero below since a static keeps its value when the test is repeated in
    // one process.
    static int spawns = 0;
    spawns = 0;
    platform::posix::Sys().posix_spawn = [](pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                                            const posix_spawnattr_t* attributes, char* const argv[],
                                            char* const envp[]) {
        // posix_spawn returns its error number and does not set errno. The first call goes through
        // to the real function, the second fails as if no descriptors were left.
        if (++spawns == 2) return EMFILE;
        return ::posix_spawn(pid, path, actions, attributes, argv, envp);
    };
    const CommandsTogether run = RunThreeTogether();
    platform::posix::Sys() = platform::posix::SystemCalls{};
    ASSERT_EQ(run.results.size(), 3u);
    EXPECT_EQ(run.results[0], RunResult::Terminated());
    EXPECT_EQ(run.results[1], RunResult::NotStarted(std::string(QUIBEL_TEST_HELPER) + ": Too many open files"));
    // Only the kind of end is compared: the third command was never tried, so it has no failure of
    // its own to describe.
    EXPECT_EQ(run.results[2].end, RunEnd::StartFailed);
    // One start that worked and one that failed; a third attempt would make this 3.
    EXPECT_EQ(spawns, 2);
    EXPECT_TRUE(host.runningDialogs.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(1), "svn could not be started: " + run.results[1].reason);
}

TEST_F(RunnerTest, ChildKilledBySignalReportsItsNumber) {
    SvnCommand command;
    EXPECT_EQ(RunScript("say x signal 15", command), RunResult::ExitedWith(128 + 15));
    EXPECT_EQ(Output(), "x");
}

TEST_F(RunnerTest, GrandchildHoldingThePipesDoesNotHoldTheRun) {
    const std::string marker = sandbox.Root() + "/grandchild-done";
    SvnCommand command;
    EXPECT_EQ(RunScript("say before grandchild 15000 " + marker + " exit 0", command), RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), "before");
    // Run came back while the grandchild still held the pipes.
    EXPECT_FALSE(platform::PathExists(marker));
}

TEST_F(RunnerTest, GrandchildChatteringAfterTheBreakDoesNotHoldTheRun) {
    // The child ignores the break and is terminated; its grandchild goes on
    // writing to the error pipe, which must not keep the drain alive.
    host.BreakRunningDialogAfter(std::chrono::milliseconds(300));
    host.AnswerMessage(1);
    SvnCommand command;
    EXPECT_EQ(RunScript("ignore-int chatter 60000 sleep 60000", command), RunResult::Terminated());
    // Break at 300 ms and 300 ms of grace leave ample room below 5 s, while a drain that follows
    // the grandchild would go on for a minute.
    EXPECT_LT(host.runningDialogs.at(0).closedAt, std::chrono::milliseconds(5000));
}

TEST_F(RunnerTest, HostIgnoringSigchldStillEndsTheRunWithTheChildsCode) {
    // The system reaps the child itself then; the kernel keeps its exit
    // status with the pidfd from Linux 6.15 on (before, the run ends with 1).
    utsname system{};
    int major = 0, minor = 0;
    if (::uname(&system) != 0 || std::sscanf(system.release, "%d.%d", &major, &minor) != 2 ||
        std::pair(major, minor) < std::pair(6, 15))
        GTEST_SKIP() << "the kernel keeps no exit status of a reaped child: " << system.release;
    std::signal(SIGCHLD, SIG_IGN);
    SvnCommand command;
    // The pidfd is opened just after the start: a child that ended and was
    // reaped before that has no status to read, so these children stay a moment.
    const RunResult success = RunScript("sleep 200 say hi exit 0", command);
    const std::string output = Output();
    const RunResult failure = RunScript("sleep 200 exit 3", command);
    std::signal(SIGCHLD, SIG_DFL);
    EXPECT_EQ(success, RunResult::ExitedWith(0));
    EXPECT_EQ(output, "hi");
    EXPECT_EQ(failure, RunResult::ExitedWith(3));
}

TEST_F(RunnerTest, HostWithClosedStandardStreamsStillCapturesEverything) {
    // The capture file and the pipes then take the numbers 0, 1 and 2.
    const int savedInput = dup(0), savedOutput = dup(1);
    close(0);
    close(1);
    SvnCommand command;
    const RunResult code = RunScript("say hello warn w exit 0", command);
    dup2(savedInput, 0);
    dup2(savedOutput, 1);
    close(savedInput);
    close(savedOutput);
    EXPECT_EQ(code, RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), "hello");
    EXPECT_EQ(Error(), "w");
}

// Either file of the capture gone before the run: nothing runs.
TEST_F(RunnerTest, CaptureThatCannotBeOpenedRunsNothing) {
    const std::string marker = sandbox.Root() + "/ran";
    setenv("QBHELPER_SCRIPT", ("args " + marker).c_str(), 1);
    for (const bool errorFile : {false, true}) {
        host.messages.clear();
        auto lost = Capture::Create();
        ASSERT_TRUE(lost);
        TemporaryFile& file = errorFile ? lost->Error() : lost->Output();
        (void)file.File().Close();
        ASSERT_TRUE(platform::RemoveFile(file.Path()));
        EXPECT_EQ(SvnCommand().Run(*lost).end, RunEnd::CaptureFailed);
        EXPECT_TRUE(host.runningDialogs.empty());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].items.at(1),
                  "cannot write svn's output to " + sandbox.Tmp() + "/: No such file or directory");
        EXPECT_FALSE(platform::PathExists(marker));
    }
}

TEST_F(RunnerTest, CaptureFilesAreFreshOwnerOnlyFilesInTmp) {
    auto made = Capture::Create();
    ASSERT_TRUE(made);
    const std::string first = made->OutputPath(), second = made->ErrorPath();
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
        EXPECT_EQ(path.rfind(sandbox.Tmp() + "/quibel", 0), 0u) << path;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    made.reset();
    EXPECT_FALSE(platform::PathExists(first) || platform::PathExists(second));
}

TEST_F(RunnerTest, TemporaryFolderFallsBackWhenTmpIsNoFolder) {
    WriteFile(sandbox.Root() + "/not-a-folder", "x");
    setenv("TMP", (sandbox.Root() + "/not-a-folder").c_str(), 1);
    // TMP names a regular file, which cannot hold others, so the search goes on to TMPDIR. Below,
    // TMP names a missing folder and TMPDIR is unset, which leaves /tmp.
    EXPECT_EQ(platform::TemporaryFolder(), sandbox.Tmp());  // TMPDIR
    unsetenv("TMPDIR");
    setenv("TMP", (sandbox.Root() + "/missing").c_str(), 1);
    EXPECT_EQ(platform::TemporaryFolder(), "/tmp");
}

// Takes the place of open and has its variable argument list, so that it fits the same function
// pointer. It never looks at the optional mode.
int RefuseEveryOpen(const char*, int, ...) {
    errno = EACCES;
    return -1;
}

// The capture's files opened for writing, other than at their creation.
std::vector<std::string> watchedCapture;
// A plain variable like the path above, because the replacement is a bare function pointer and can
// carry no state of its own.
int captureWriteOpens = 0;

int CountingOpen(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
    va_end(rest);
    const bool watched = std::find(watchedCapture.begin(), watchedCapture.end(), path) != watchedCapture.end();
    if (watched && (flags & (O_WRONLY | O_RDWR | O_TRUNC)) && !(flags & O_CREAT)) ++captureWriteOpens;
    return ::open(path, flags, mode);
}

// svn writes both streams through the descriptors that created the capture:
// no second open for writing, no truncation (which makes a later delete
// wait for the writeback on ext4).
TEST_F(RunnerTest, CaptureIsWrittenThroughTheDescriptorsOfItsCreation) {
    setenv("QBHELPER_SCRIPT", "out 100000 warn w exit 0", 1);
    auto made = Capture::Create();
    ASSERT_TRUE(made);
    watchedCapture = {made->OutputPath(), made->ErrorPath()};
    platform::posix::Sys().open = CountingOpen;
    EXPECT_EQ(SvnCommand().Run(*made), RunResult::ExitedWith(0));
    platform::posix::Sys() = platform::posix::SystemCalls{};
    EXPECT_EQ(captureWriteOpens, 0);
    EXPECT_TRUE(ReadFile(made->OutputPath()) == Pattern(100000));
    EXPECT_EQ(ReadFile(made->ErrorPath()), "w");
}

// No folder of TMP, TMPDIR, /tmp and the cache folder takes a file: a box says
// so, and nothing runs.
TEST_F(RunnerTest, NoFolderForTemporaryFilesIsSaid) {
    platform::posix::Sys().open = RefuseEveryOpen;
    const std::optional<quibel::Capture> made = Capture::Create();
    platform::posix::Sys() = platform::posix::SystemCalls{};
    EXPECT_FALSE(made);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(1),
              "No folder takes temporary files: TMP, TMPDIR, /tmp and the private cache folder all failed");
}

// svn could not write its output (the capture's file system is full): the
// box says so, never that nothing is there; what was written is offered.
TEST_F(RunnerTest, CaptureThatFillsUpIsReportedAsSuch) {
    struct Case {
        std::string script;
        std::vector<std::string> box;
    };
    const std::string cannot = "cannot write svn's output to " + sandbox.Tmp() + "/: No space left on device";
    const std::vector<Case> cases = {
        {"warn 'svn: E000028: No space left on device\\n' exit 1",
         {"Subversion", "svn's output is cut off: " + cannot, "svn: E000028: No space left on device", "Show output",
          "OK"}},
        {"say 'A    partial\\n' warn 'svn: E000028: No space left on device\\n' exit 1",
         {"Subversion", "svn's output is cut off: " + cannot, "svn: E000028: No space left on device", "Show output",
          "OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        host.messages.clear();
        host.AnswerMessage(1);
        SvnCommand command;
        const RunResult result = RunScript(c.script, command);
        capture.reset();
        EXPECT_EQ(result.end, RunEnd::CaptureFailed);
        EXPECT_EQ(result.reason, cannot);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].items, c.box);
    }
}

TEST_F(RunnerTest, RealSvnVersionAndInfoThroughRun) {
    setenv("SVN", "/usr/bin/svn", 1);
    const std::string url = sandbox.CreateRepository("repo", {{"a.txt", "alpha\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    {
        SvnCommand version;
        version.AddOption("--version");
        EXPECT_EQ(RunScript("", version), RunResult::ExitedWith(0));
        EXPECT_NE(Output().find("svn, version 1."), std::string::npos) << Output();
    }
    SvnCommand info("info", wc);
    info.AddOption("--non-interactive");
    EXPECT_EQ(RunScript("", info), RunResult::ExitedWith(0));
    EXPECT_NE(Output().find("URL: " + url), std::string::npos) << Output();
}

TEST_F(RunnerTest, RealSvnErrorOutsideAWorkingCopy) {
    setenv("SVN", "/usr/bin/svn", 1);
    SvnCommand info("info", sandbox.Root());
    info.AddOption("--non-interactive");
    EXPECT_NE(RunScript("", info), RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Error().rfind("svn: ", 0), 0u) << Error();
    EXPECT_EQ(capture->CommandLine(), "svn info --non-interactive");
}

}  // namespace
}  // namespace quibel::test
