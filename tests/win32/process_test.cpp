// The Win32 child runner with the suite's helper child: arguments reach the
// child as they were given, start failures, and the child holds no handle but
// its three streams (what both backends share is in child_process_test.cpp).
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/command_line.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

using platform::ChildCommand;
using platform::ChildOutcome;
using platform::RunningChild;

struct Finished {
    ChildOutcome outcome;
    CollectingSink sink;
};

Finished RunToEnd(const ChildCommand& command) {
    auto child = RunningChild::Start(command);
    EXPECT_TRUE(child.ok()) << (child.ok() ? "" : child.error().Describe());
    Finished finished;
    if (!child) return finished;
    auto cancel = platform::Event::Create();
    EXPECT_TRUE(cancel.ok());
    finished.outcome = child->Pump(finished.sink, {&cancel.value(), nullptr}, {});
    return finished;
}

// The helper writes its argv (from argv[1]), each argument followed by a NUL.
std::vector<std::string> ArgumentsSeenBy(const std::vector<std::string>& values, TemporaryFolder& folder) {
    const std::string file = folder.File("args");
    ScopedVariable script("QBHELPER_SCRIPT", "args '" + file + "'");
    std::string line;
    for (const std::string& value : values) {
        line += ' ';
        line += platform::QuoteCommandLineArgument(value);
    }
    Finished run = RunToEnd(HelperCommand(line));
    EXPECT_EQ(run.outcome.exitCode, 0u) << run.sink.error;
    auto content = platform::ReadWholeFile(file);
    EXPECT_TRUE(content.ok());
    std::vector<std::string> seen;
    if (!content) return seen;
    std::size_t start = 0;
    const std::string& bytes = content.value();
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        seen.push_back(bytes.substr(start, end - start));
    return seen;
}

TEST(Win32Child, ArgumentsReachTheChildUnchanged) {
    TemporaryFolder folder;
    const std::vector<std::string> values = {
        "update",       "My File.txt", "C:\\Work Dir\\a.c",     "trailing\\", "C:\\with blank\\", "two\\\\ends\\\\",
        "say \"hi\"",   "\\\"",        "back\\\\\"slash quote", "tab\there",  "line\nbreak",      "-leading",
        "\xe4\xf6\xfc", "a\\b\\c",
    };
    EXPECT_EQ(ArgumentsSeenBy(values, folder), values);
}

TEST(Win32Child, OrdinaryValuesKeepTheirText) {
    EXPECT_EQ(platform::QuoteCommandLineArgument("update"), "update");
    EXPECT_EQ(platform::QuoteCommandLineArgument("C:\\Work Dir\\a.c"), "\"C:\\Work Dir\\a.c\"");
    EXPECT_EQ(platform::QuoteCommandLineArgument("trailing\\"), "trailing\\");
    EXPECT_EQ(platform::QuoteCommandLineArgument("C:\\dir x\\"), "\"C:\\dir x\\\\\"");
    EXPECT_EQ(platform::QuoteCommandLineArgument("a\"b"), "\"a\\\"b\"");
}

TEST(Win32Child, MissingProgramFailsToStart) {
    TemporaryFolder folder;
    ChildCommand command;
    command.program = folder.File("no-such-svn.exe");
    command.commandLine = "svn --version";
    auto child = RunningChild::Start(command);
    ASSERT_FALSE(child.ok());
    EXPECT_EQ(child.error().code, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(child.error().Describe().empty());

    command.program.clear();
    auto empty = RunningChild::Start(command);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().code, ERROR_FILE_NOT_FOUND);
}

// The system takes at most 32767 characters; a longer command cannot start.
TEST(Win32Child, OverlongCommandLineFailsToStart) {
    ChildCommand command = HelperCommand(" " + std::string(40000, 'x'));
    auto child = RunningChild::Start(command);
    ASSERT_FALSE(child.ok());
    EXPECT_NE(child.error().code, 0);
}

// An inheritable handle of the host (here the write end of a pipe) must not
// reach the child: with the child still running, closing our copy ends the
// pipe at once.
TEST(Win32Child, ChildInheritsOnlyItsThreeStreams) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, &inheritable, 0));
    ScopedVariable script("QBHELPER_SCRIPT", "sleep 5000");
    auto child = RunningChild::Start(HelperCommand());
    ASSERT_TRUE(child.ok()) << child.error().Describe();
    ::CloseHandle(write);
    DWORD available = 0;
    const BOOL open = ::PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr);
    const DWORD reason = ::GetLastError();
    ::CloseHandle(read);
    EXPECT_FALSE(open) << "the child holds the host's pipe";
    if (!open) { EXPECT_EQ(reason, static_cast<DWORD>(ERROR_BROKEN_PIPE)); }
    // The child is terminated with its owner.
}

// A svn.bat or svn.cmd runs through cmd.exe, which must run that very file
// (its folder may hold blanks) and must not read a name as a command.
TEST(Win32Child, BatchFileRunsWithPlainArgumentsOnly) {
    TemporaryFolder folder;
    ASSERT_TRUE(platform::MakeFolder(folder.File("tools (x64)")).ok());
    const std::string batch = folder.File("tools (x64)\\svn.bat");
    WriteBytes(batch, "@echo ran %1 %2\r\n");
    ChildCommand command;
    command.program = batch;
    command.arguments = {"plain", "Copy (2).txt"};
    command.commandLine = "svn plain \"Copy (2).txt\"";
    Finished run = RunToEnd(command);
    EXPECT_EQ(run.outcome.exitCode, 0u);
    EXPECT_EQ(run.sink.output, "ran plain \"Copy (2).txt\"\r\n");

    for (const char* value : {"a&echo injected", "50%", "x|y", "a\"b", "^", "<in", ">out"}) {
        command.arguments = {value};
        command.commandLine = "svn ";
        command.commandLine += platform::QuoteCommandLineArgument(value);
        auto refused = RunningChild::Start(command);
        ASSERT_FALSE(refused.ok()) << value;
        EXPECT_EQ(refused.error().code, ERROR_BAD_ARGUMENTS) << value;
    }
    EXPECT_FALSE(platform::PathExists(folder.File("out")));
}

// Ctrl+Enter's text goes through cmd.exe: each name must reach the command as
// that one file, and no part of it may run as a command of its own.
TEST(Win32Child, NamesQuotedForTheCommandInterpreterStayOneFile) {
    TemporaryFolder folder;
    const std::vector<std::string> names = {"plain.txt", "y&ver", "a b.txt", "(x).txt", "a^b", "a;b,c=d", "x)y", "a'b"};
    char system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::string previous = platform::CurrentFolder().value();
    ASSERT_TRUE(platform::ChangeFolder(folder.Path()).ok());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        WriteBytes(folder.File(name), "content of " + name);
        const std::optional<std::string> quoted = platform::QuoteForCommandInterpreter(name);
        ASSERT_TRUE(quoted);
        ChildCommand command;
        command.program = std::string(system, length) + "\\cmd.exe";
        command.commandLine = "cmd.exe /d /s /c \"type " + *quoted + "\"";
        Finished run = RunToEnd(command);
        EXPECT_EQ(run.sink.output, "content of " + name);
        EXPECT_EQ(run.outcome.exitCode, 0u) << run.sink.error;
    }
    ASSERT_TRUE(platform::ChangeFolder(previous).ok());
    // cmd expands %VAR% between quotes, and !VAR! too where delayed expansion is on.
    for (const char* unquotable : {"50%", "%PATH%", "a%b%c", "a!b", "!PATH!"})
        EXPECT_FALSE(platform::QuoteForCommandInterpreter(unquotable)) << unquotable;
}

}  // namespace
}  // namespace quibel::win32test
