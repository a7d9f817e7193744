// Running svn under the running dialog and capturing what it writes, the
// cases both systems share: this file runs natively and, in the Windows
// build, under wine. What a system names or says differently is data in the
// block below; the native cases are in runner_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"
#include "tests/support/byte_pattern.hpp"
#include "tests/support/run_result_print.hpp"
#include "tests/support/run_together_cases.hpp"
#include "tests/support/runner_fixture.hpp"
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quibel::test {
namespace {

struct StartFailure {
    std::string svn;
    std::string reason;
    void (*arrange)() = nullptr;  // makes the start fail, where SVN alone does not
};

#if defined(_WIN32)
// Far beyond MAX_PATH, with a short form that fits: the child starts in that.
constexpr std::size_t kDeepFolderLength = 3000;

using win32test::MakeDeepFolder;

// Whether the folder a child says it runs in is the folder given: beyond
// MAX_PATH it starts in the folder's short form.
bool IsTheFolder(const std::string& said, const std::string& folder) {
    return said == folder || win32test::SameFile(said, folder);
}

const std::string kNoSuchFile = win32test::NoSuchFileText();

std::vector<StartFailure> SystemStartFailures() { return {}; }
#else
// Beyond PATH_MAX.
constexpr std::size_t kDeepFolderLength = 5000;

// A folder below root of at least length characters, made a step at a time;
// "" when a step could not be made.
std::string MakeDeepFolder(const std::string& root, std::size_t length, const std::string& step) {
    std::string deep = root;
    // Each step from the folder above: no single call takes the whole path.
    int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    while (fd >= 0 && deep.size() < length) {
        deep += "/" + step;
        const int next = mkdirat(fd, step.c_str(), 0700) == 0 ? openat(fd, step.c_str(), O_RDONLY | O_DIRECTORY) : -1;
        close(fd);
        fd = next;
    }
    if (fd < 0) return "";
    close(fd);
    return deep;
}

bool IsTheFolder(const std::string& said, const std::string& folder) { return said == folder; }

const std::string kNoSuchFile = "No such file or directory";

std::vector<StartFailure> SystemStartFailures() {
    return {{HelperProgram(), HelperProgram() + ": Too many open files", [] {
                 platform::posix::Sys().pipe2 = [](int*, int) {
                     errno = EMFILE;
                     return -1;
                 };
             }}};
}
#endif

TEST_F(RunnerTest, StandardOutputAloneFillsTheOutputFile) {
    SvnCommand command("status");
    EXPECT_EQ(RunScript("say 'M       a.c\\n' exit 0", command), RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), "M       a.c\n");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(platform::FolderPart(capture->OutputPath()), platform::JoinPath(sandbox.Tmp(), ""));
    EXPECT_EQ(capture->CommandLine(), "svn status");
    ASSERT_EQ(host.runningDialogs.size(), 1u);
    const auto& dialog = host.runningDialogs[0];
    EXPECT_EQ(dialog.x1, -1);
    ASSERT_EQ(dialog.items.size(), 5u);
    EXPECT_STREQ(dialog.items[0].Data, "SVN Running...");
    EXPECT_STREQ(dialog.items[1].Data, "svn status");
    EXPECT_EQ(dialog.items[4].Type, far::DI_BUTTON);
    EXPECT_STREQ(dialog.items[4].Data, "Break");
    EXPECT_EQ(dialog.items[4].Flags, far::DIF_CENTERGROUP);
    EXPECT_EQ(dialog.result, 2);
    EXPECT_TRUE(host.messages.empty());
}

// The child starts in the command's working folder, however long its path,
// and the host's own folder stays where it was.
TEST_F(RunnerTest, ChildStartsInTheCommandsWorkingFolder) {
    const std::string deep = MakeDeepFolder(sandbox.Root(), kDeepFolderLength, std::string(200, 'd'));
    ASSERT_NE(deep, "");
    const std::string before = platform::CurrentFolder().value();
    for (const std::string& folder : {sandbox.Root(), deep}) {
        SvnCommand command("info", folder);
        EXPECT_EQ(RunScript("cwd", command), RunResult::ExitedWith(0));
        const std::string said = Output();
        ASSERT_TRUE(said.size() > 1 && said.back() == '\n') << said;
        EXPECT_TRUE(IsTheFolder(said.substr(0, said.size() - 1), folder)) << said << "for " << folder;
    }
    EXPECT_EQ(platform::CurrentFolder().value(), before);
}

// Each stream in its file; the view puts the command line and standard
// error after standard output.
TEST_F(RunnerTest, StandardErrorHasAFileOfItsOwnAndComesLastInTheView) {
    SvnCommand command("update");
    command.AddPath("my file");
    EXPECT_EQ(RunScript("say out1 warn 'bad\\n' say out2 exit 1", command), RunResult::ExitedWith(1));
    EXPECT_EQ(Output(), "out1out2");
    EXPECT_EQ(Error(), "bad\n");
    EXPECT_EQ(capture->ErrorText(), "bad\n");
    ASSERT_TRUE(capture->ViewPath());
    EXPECT_EQ(Output(),
              "out1out2\n------ command line ------\nsvn update \"my file\"\n------ standard error ------\nbad\n");
}

TEST_F(RunnerTest, SilentChildLeavesAnEmptyFile) {
    SvnCommand command;
    EXPECT_EQ(RunScript("exit 0", command), RunResult::ExitedWith(0));
    EXPECT_TRUE(platform::PathExists(capture->OutputPath()));
    EXPECT_EQ(Output(), "");
}

TEST_F(RunnerTest, TenMegabytesOfMixedOutputArriveWhole) {
    SvnCommand command("log");
    constexpr std::size_t kEach = 10u << 20;
    EXPECT_EQ(RunScript("mixed " + std::to_string(kEach) + " exit 3", command), RunResult::ExitedWith(3));
    const std::string output = Output(), error = Error();
    ASSERT_EQ(output.size(), kEach);
    ASSERT_EQ(error.size(), kEach);
    EXPECT_TRUE(output == Pattern(kEach) && error == Pattern(kEach));
}

TEST_F(RunnerTest, StandardInputIsEmptyAndAtItsEnd) {
    SvnCommand command;
    EXPECT_EQ(RunScript("stdin exit 0", command), RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), "stdin:0\n");
}

// On Windows each goes through the child's command line and its quoting.
TEST_F(RunnerTest, ArgumentsReachTheChildUnchanged) {
    const std::string argsFile = platform::JoinPath(sandbox.Root(), "args");
    const std::vector<std::string> values = {
        "with blank",
        "with \"quote\"",
        "say \"hi\"",
        "tab\there",
        "new\nline",
        "-leading-dash",
        "'",
        "\\\"",
        "C:\\Work Dir\\a.c",
        "C:\\with blank\\",
        "two\\\\",
        "back\\\\\"slash quote",
        "\xC3\xA9\xE2\x82\xAC\xFF",
        "\xe4 b",
    };
    SvnCommand command("log");
    for (const auto& value : values) command.AddOperand(value);
    EXPECT_EQ(RunScript("args '" + argsFile + "'", command), RunResult::ExitedWith(0));
    std::string expected = "log";
    expected += '\0';
    for (const auto& value : values) expected += value + '\0';
    EXPECT_EQ(Read(argsFile), expected);
}

// A child that ignores the break is terminated; the output so far is offered
// in the editor, titled for the operation, and Run deletes the capture.
TEST_F(RunnerTest, ChildIgnoringTheBreakIsTerminatedAndItsOutputKept) {
    host.BreakRunningDialogAfter(std::chrono::milliseconds(300));
    host.AnswerMessage(0);  // Show output
    SvnCommand command("update");
    EXPECT_EQ(RunScript("say 'U    a.c\\n' ignore-int sleep 20000", command), RunResult::Terminated());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items, (std::vector<std::string>{"Subversion", "svn was stopped", "Show output", "OK"}));
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, "U    a.c\n");
    EXPECT_EQ(host.editors[0].title, "SVN update");
    EXPECT_FALSE(platform::PathExists(capture->OutputPath()));
}

TEST_F(RunnerTest, CommandsRunTogetherEachIntoItsOwnCapture) {
    SetVariable("QBHELPER_SCRIPT", "warn 'err\\n' sleep 100 say 'out\\n' exit 0");
    const CommandsTogether run = RunThreeTogether();
    ASSERT_EQ(run.results.size(), 3u);
    const char* names[] = {"first", "second", "third"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run.results[i], RunResult::ExitedWith(0)) << names[i];
        EXPECT_EQ(run.Output(i), "out\n");
        EXPECT_EQ(run.Error(i), "err\n");
        EXPECT_EQ(run.captures[i]->CommandLine(), "svn status " + std::string(names[i]));
    }
    EXPECT_EQ(host.runningDialogs.size(), 1u);
    EXPECT_TRUE(host.messages.empty());
}

// Esc in the one dialog stops every child, and one box says so.
TEST_F(RunnerTest, EscapeStopsEveryCommandRunTogether) {
    SetVariable("QBHELPER_SCRIPT", "sleep 20000");
    host.EscapeRunningDialogAfter(std::chrono::milliseconds(200));
    host.AnswerMessage(-1);
    const CommandsTogether run = RunThreeTogether();
    ASSERT_EQ(run.results.size(), 3u);
    for (const RunResult& result : run.results)
        EXPECT_TRUE(result.ShownByRun() && !result.Exited()) << ::testing::PrintToString(result);
    EXPECT_EQ(host.runningDialogs.size(), 1u);
    EXPECT_EQ(host.messages.size(), 1u);
    for (const auto& each : run.captures) EXPECT_FALSE(platform::PathExists(each->OutputPath()));
}

// A start failure is one box that says why; no exit code, no editor.
TEST_F(RunnerTest, StartFailureSaysWhyInOneBox) {
    const std::string missing = platform::JoinPath(sandbox.Root(), "no-such-svn");
    std::vector<StartFailure> cases = {
        {missing, missing + ": " + kNoSuchFile},
        {"", "svn: " + kNoSuchFile},
        {"tools/svn", "SVN names the relative path tools/svn: give a full path, or a name to look up on PATH"},
    };
    for (StartFailure& c : SystemStartFailures()) cases.push_back(std::move(c));
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.svn);
        SetVariable("SVN", c.svn);
        quibel::Setup() = SvnSetup{};
        if (c.arrange) c.arrange();
        host.messages.clear();
        SvnCommand command;
        EXPECT_EQ(RunScript("exit 0", command), RunResult::NotStarted(c.reason));
        RestoreSystemCalls();
        capture.reset();
        EXPECT_TRUE(host.runningDialogs.empty());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].items,
                  (std::vector<std::string>{"Subversion", "svn could not be started: " + c.reason, "OK"}));
        EXPECT_TRUE(host.editors.empty());
    }
}

// Every command carries --non-interactive, in front of the subcommand; the
// shown command line leaves it out.
TEST_F(RunnerTest, EveryCommandIsNonInteractive) {
    const std::string argsFile = platform::JoinPath(sandbox.Root(), "args");
    SvnCommand command("update");
    EXPECT_EQ(RunScript("all-args " + argsFile + " warn w", command), RunResult::ExitedWith(0));
    EXPECT_EQ(Read(argsFile), std::string("--non-interactive\0update\0", 25));
    EXPECT_EQ(capture->CommandLine(), "svn update");
    EXPECT_EQ(Error(), "w");
}

// A folder that would depend on the host's current folder, or is gone, runs
// nothing and is named in the box.
TEST_F(RunnerTest, WorkingFolderThatIsRelativeOrGoneRunsNothing) {
    for (const std::string& folder : {std::string("relative/wc"), platform::JoinPath(sandbox.Root(), "gone")}) {
        SCOPED_TRACE(folder);
        host.messages.clear();
        host.runningDialogs.clear();
        SvnCommand command("info", folder);
        const RunResult result = RunScript("cwd", command);
        EXPECT_EQ(result.end, RunEnd::StartFailed);
        EXPECT_EQ(result.reason.rfind(folder + ": ", 0), 0u) << result.reason;
        EXPECT_EQ(host.messages.size(), 1u);
        EXPECT_TRUE(host.runningDialogs.empty());
    }
}

// The dialog shows the command, the time, how much output has arrived and
// the latest line, refreshed from the host's idle calls while svn runs.
TEST_F(RunnerTest, RunningDialogShowsProgressWhileSvnRuns) {
    SvnCommand command("checkout");
    command.AddOperand(std::string(200, 'u'));
    EXPECT_EQ(RunScript("say 'A    src/lexer.c\n' sleep 700 say 'A    src/parser.c' sleep 700", command),
              RunResult::ExitedWith(0));
    const RunningDialogCall& dialog = host.runningDialogs.at(0);
    const std::string shown = dialog.items[1].Data;
    EXPECT_LE(shown.size(), 60u);
    EXPECT_NE(shown.find("..."), std::string::npos);
    EXPECT_EQ(shown.rfind("svn checkout uuu", 0), 0u);
    const std::vector<std::string> latest = dialog.TextsOf(3);
    EXPECT_NE(std::find(latest.begin(), latest.end(), "A    src/lexer.c"), latest.end());
    EXPECT_NE(std::find(latest.begin(), latest.end(), "A    src/parser.c"), latest.end());
    const std::vector<std::string> progress = dialog.TextsOf(2);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().rfind("0 s, ", 0), 0u) << progress.front();
    EXPECT_EQ(progress.back(), "1 s, 34 bytes of output");
    // A few refreshes a second, not one per idle call.
    EXPECT_LT(progress.size(), static_cast<std::size_t>(dialog.idleMessages));
}

TEST_F(RunnerTest, HostWithoutDialogExStillCapturesEverything) {
    host.offerDialogEx = false;
    Install();
    SvnCommand command;
    EXPECT_EQ(RunScript("out 100000 warn e exit 0", command), RunResult::ExitedWith(0));
    EXPECT_TRUE(Output() == Pattern(100000));
    EXPECT_EQ(Error(), "e");
}

}  // namespace
}  // namespace quibel::test
