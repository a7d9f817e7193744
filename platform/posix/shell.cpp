/*
 * Runs one command line through /bin/sh and turns the way it ended into a single number.
 * RunShellCommand first builds the argument and environment arrays, then holds an
 * IgnoredTerminalSignals while it forks and waits for the shell. The child puts SIGINT and SIGQUIT
 * back to their defaults before execve, because an ignored signal stays ignored across exec.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/child_environment.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/shell.hpp"

namespace platform {

namespace {

// The parent ignores the terminal's interrupt and quit keys while the command
// runs (they reach the whole foreground group), as system() does.
class IgnoredTerminalSignals {
public:
    IgnoredTerminalSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &savedInterrupt_);
        ::sigaction(SIGQUIT, &ignore, &savedQuit_);
    }
    // Runs in the parent on every return after the fork, a failed one included. The child leaves
    // by execve or _exit and never gets here.
    ~IgnoredTerminalSignals() {
        ::sigaction(SIGINT, &savedInterrupt_, nullptr);
        ::sigaction(SIGQUIT, &savedQuit_, nullptr);
    }
    IgnoredTerminalSignals(const IgnoredTerminalSignals&) = delete;
    IgnoredTerminalSignals& operator=(const IgnoredTerminalSignals&) = delete;

private:
    struct sigaction savedInterrupt_ {};
    struct sigaction savedQuit_ {};
};

}  // namespace

Result<int> RunShellCommand(const std::string& command, const std::string& folder) {
    // Prepared before fork: the child may only call async-signal-safe functions.
    std::vector<std::string> environment = posix::ChildEnvironment();
    // These point into the strings of environment, which must stay unchanged until execve.
    std::vector<char*> environmentPointers;
    environmentPointers.reserve(environment.size() + 1);
    for (std::string& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    std::string shellName = "sh", dashC = "-c", text = command;
    char* arguments[] = {shellName.data(), dashC.data(), text.data(), nullptr};

    IgnoredTerminalSignals ignored;
    const pid_t child = ::fork();
    if (child < 0) return Error{errno, "fork"};
    if (child == 0) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(SIGINT, &standard, nullptr);
        ::sigaction(SIGQUIT, &standard, nullptr);
        // 126 marks a folder that cannot be entered, 127 below a shell that cannot be started. An
        // empty folder keeps the parent's working directory.
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execve("/bin/sh", arguments, environmentPointers.data());
        ::_exit(127);
    }
    int status = 0;
    if (posix::RetryOnInterrupt([&] { return ::waitpid(child, &status, 0); }) < 0)
        return Error{errno, "wait for the shell"};
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A shell killed by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace platform
