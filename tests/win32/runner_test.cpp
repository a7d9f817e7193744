// Run on Windows: the plugin's own code with the test host's services, the
// helper child standing in for svn (through SVN). The capture file's bytes,
// the break through the running dialog, start failures and the temporary
// folder left clean.
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"
#include "tests/support/run_result_print.hpp"
#include "tests/support/run_together_cases.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// Runs an SvnCommand with the helper as svn and keeps its capture, so a test can read both files
// after the run. TMP points at a folder of the test's own, which has to be empty again at the end.
class Win32Run : public ::testing::Test {
protected:
    void SetUp() override {
        // FolderPart keeps the trailing backslash, so the file name is appended as it is.
        host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
        FillHostContext(host.StartupInfo());
    }

    void TearDown() override {
        // The capture has to go before the listing is taken, since its files lie in tmp and would
        // be reported as left behind.
        capture.reset();
        EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind";
    }

    // The script variable lives only as long as this call, which is enough because Run returns
    // when the command has ended. The capture stays in the fixture for Output and Error, until the
    // next RunScript or TearDown replaces or drops it.
    RunResult RunScript(const std::string& script, const SvnCommand& command) {
        ScopedVariable steps("QBHELPER_SCRIPT", script);
        capture = quibel::Capture::Create();
        EXPECT_TRUE(capture.has_value());
        if (!capture) return RunResult::CaptureFailed("no capture");
        return command.Run(*capture);
    }

    // Valid only while capture holds a value, so after RunScript and before a reset. The file is
    // read anew at each call, so a later change to it is seen.
    std::string Output() const { return platform::ReadWholeFile(capture->OutputPath()).value(); }
    std::string Error() const { return platform::ReadWholeFile(capture->ErrorPath()).value(); }

    // The order of these members matters: tmpVariable takes its value from tmp, so tmp must be
    // constructed before it.
    TemporaryFolder tmp;
    ScopedVariable tmpVariable{"TMP", tmp.Path()};
    ScopedVariable svn{"SVN", HelperPath()};
    ScopedVariable grace{"QUIBEL_BREAK_GRACE_MS", std::string("300")};
    test::TestHost& host = test::TestHost::Get();
    std::optional<quibel::Capture> capture;
};

TEST_F(Win32Run, StandardOutputOnlyFillsTheOutputFile) {
    SvnCommand command("status");
    EXPECT_EQ(RunScript("say 'M       a.c\\n' exit 0", command), RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), "M       a.c\n");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(platform::FolderPart(capture->OutputPath()), tmp.Path() + "\\");
    EXPECT_EQ(host.runningDialogs.size(), 1u);
}

// The child starts in the command's working folder; the process's own
// folder stays where it was.
TEST_F(Win32Run, ChildStartsInTheCommandsWorkingFolder) {
    TemporaryFolder work;
    const std::string before = platform::CurrentFolder().value();
    SvnCommand command("info", work.Path());
    EXPECT_EQ(RunScript("cwd", command), RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), work.Path() + "\n");
    EXPECT_EQ(platform::CurrentFolder().value(), before);
}

TEST_F(Win32Run, CommandsRunTogetherEachIntoItsOwnCapture) {
    // Standard error is written 100 ms before standard output, so each command's two streams fill
    // at different moments while the others are running.
    ScopedVariable steps("QBHELPER_SCRIPT", "warn 'err\\n' sleep 100 say 'out\\n' exit 0");
    test::ExpectEachCaptureHoldsItsOwnCommand(host);
}

TEST_F(Win32Run, EscapeStopsEveryCommandRunTogether) {
    // Left alone the children would sleep for 20 seconds, far longer than a stop needs.
    ScopedVariable steps("QBHELPER_SCRIPT", std::string("sleep 20000"));
    test::ExpectEscStopsThemAll(host);
}

TEST_F(Win32Run, TenMegabytesOfMixedOutputLoseNoByte) {
    // 10u << 20 is 10485760 bytes, and both streams are expected to carry that many. This is far
    // more than a pipe buffers: a runner that read one stream to its end before the other would
    // leave the child blocked on the full one.
    constexpr std::size_t kSize = 10u << 20;
    SvnCommand command("log");
    EXPECT_EQ(RunScript("mixed " + std::to_string(kSize) + " exit 0", command), RunResult::ExitedWith(0));
    const std::string output = Output(), error = Error();
    ASSERT_EQ(output.size(), kSize);
    ASSERT_EQ(error.size(), kSize);
    // Compared inside EXPECT_TRUE, because a failing EXPECT_EQ would print megabytes.
    EXPECT_TRUE(output == HelperPattern(kSize) && error == HelperPattern(kSize));
}

TEST_F(Win32Run, InputAtItsEndAndTheExitCodeComesBack) {
    SvnCommand command("update");
    EXPECT_EQ(RunScript("stdin warn 'conflict\\n' exit 3", command), RunResult::ExitedWith(3));
    EXPECT_EQ(Output(), "stdin:0\n");
    EXPECT_EQ(Error(), "conflict\n");
    // ViewPath adds the command line and the error text to the output file itself. The plain
    // output therefore has to be checked before this call, and the same file reads differently
    // after it.
    ASSERT_TRUE(capture->ViewPath());
    EXPECT_EQ(Output(), "stdin:0\n------ command line ------\nsvn update\n------ standard error ------\nconflict\n");
}

TEST_F(Win32Run, SilentChildLeavesAnEmptyCapture) {
    SvnCommand command;
    EXPECT_EQ(RunScript("exit 0", command), RunResult::ExitedWith(0));
    EXPECT_EQ(Output(), "");
}

TEST_F(Win32Run, ArgumentsReachSvnUnchanged) {
    // The record lies in tmp, so it must be removed at the end of the test or TearDown would
    // report it.
    const std::string file = tmp.File("args");
    const std::vector<std::string> values = {
        "C:\\Work Dir\\a.c", "C:\\with blank\\", "say \"hi\"", "tab\there", "two\\\\", "-r", "\xe4 b"};
    SvnCommand command("commit");
    for (const auto& value : values) command.AddOperand(value);
    EXPECT_EQ(RunScript("args '" + file + "'", command), RunResult::ExitedWith(0));
    auto seen = platform::ReadWholeFile(file);
    ASSERT_TRUE(seen.ok());
    std::string expected = "commit";
    // Each NUL is appended as a char, since appending a literal would stop at it. The helper ends
    // every argument with one, so a blank inside a value cannot be taken for a border between two.
    expected += '\0';
    for (const auto& value : values) {
        expected += value;
        expected += '\0';
    }
    EXPECT_EQ(seen.value(), expected);
    (void)platform::RemoveFile(file);
}

// Where wine gives the child no console of ours the break cannot be
// delivered: the terminate path ends the run, with the output kept.
TEST_F(Win32Run, BreakEndsTheRunAndShowsTheOutputSoFar) {
    // Both the break and the answer to the box are set up before the run, because RunScript does
    // not return until the run is over. The break comes after 500 ms, when the child should have
    // written its line and be in its 60 second sleep.
    host.BreakRunningDialogAfter(std::chrono::milliseconds(500));
    host.AnswerMessage(0);  // Show output
    SvnCommand command("update");
    const RunResult result = RunScript("say 'U    a.c\\n' ignore-int sleep 60000", command);
    EXPECT_TRUE(result == RunResult::Terminated() || result == RunResult::BrokenOff())
        << testing::PrintToString(result);
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, "U    a.c\n");
    EXPECT_EQ(host.editors[0].title.value_or(""), "SVN update");  // titled for the operation
    // Run deletes the capture itself after a break.
    EXPECT_FALSE(platform::PathExists(capture->OutputPath()));
    ASSERT_EQ(host.messages.size(), 1u);
}

// A start failure is one box that says why.
TEST_F(Win32Run, StartFailureSaysWhyInOneBox) {
    const std::string missing = tmp.File("no-svn.exe");
    for (const std::string& named : {missing, std::string()}) {
        ScopedVariable value("SVN", named);
        // The setup is shared state that outlives a single run, so each pass starts from a fresh
        // one and cannot go on with the program found before.
        quibel::Setup() = SvnSetup{};
        host.messages.clear();
        SvnCommand command;
        command.AddOption("--version");
        const RunResult result = RunScript("exit 0", command);
        // Dropped in each pass; the result keeps its own end and reason for the checks below.
        capture.reset();
        EXPECT_EQ(result.end, RunEnd::StartFailed);
        const std::string program = named.empty() ? std::string("svn") : missing;
        // rfind with position 0 matches only at the start, so this asks whether the reason opens
        // with the program's name and ": ". The next check asks for more text after that.
        EXPECT_EQ(result.reason.rfind(program + ": ", 0), 0u) << result.reason;
        EXPECT_GT(result.reason.size(), program.size() + 2);
        EXPECT_TRUE(host.runningDialogs.empty());
        ASSERT_EQ(host.messages.size(), 1u);
        // Item 0 is the box's title, so the message itself is item 1.
        EXPECT_EQ(host.messages[0].items.at(1), "svn could not be started: " + result.reason);
        EXPECT_TRUE(host.editors.empty());
    }
}

TEST(Win32Plugin, RegistersThroughTheTestHost) {
    test::TestHost& host = test::TestHost::Get();
    host.Load(PluginPath());
    // Checked with ASSERT, as the calls below go through the plugin's function pointers and a null
    // one would crash the test.
    ASSERT_NE(host.Plugin().GetPluginInfo, nullptr);
    EXPECT_EQ(host.Plugin().GetMinFarVersion(), 326);
    far::PluginInfo info{};
    host.Plugin().GetPluginInfo(&info);
    EXPECT_EQ(info.StructSize, static_cast<int>(sizeof(far::PluginInfo)));
    ASSERT_EQ(info.PluginMenuStringsNumber, 1);
    EXPECT_STREQ(info.PluginMenuStrings[0], "Quibel: Subversion");
    EXPECT_STREQ(info.CommandPrefix, "svn");
}

}  // namespace
}  // namespace quibel::win32test
