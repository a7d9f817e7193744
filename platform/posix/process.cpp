#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/posix/child_environment.hpp"
#include "platform/posix/system_calls.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/process.hpp"

namespace platform {

using posix::RetryOnInterrupt;
using posix::UniqueFd;
using Clock = std::chrono::steady_clock;

struct RunningChild::State {
    pid_t pid = -1;
    bool reaped = false;
    UniqueFd pidfd;  // invalid where the kernel has no pidfd_open
    UniqueFd stdoutRead;
    UniqueFd stderrRead;

    ~State() {
        // A child that nobody pumped must not outlive its owner as a zombie.
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            int status = 0;
            (void)RetryOnInterrupt([&] { return ::waitpid(pid, &status, 0); });
        }
    }
};

RunningChild::RunningChild() = default;
RunningChild::~RunningChild() = default;
RunningChild::RunningChild(RunningChild&&) noexcept = default;
RunningChild& RunningChild::operator=(RunningChild&&) noexcept = default;

std::uint32_t RunningChild::ProcessId() const { return state_ ? static_cast<std::uint32_t>(state_->pid) : 0; }

namespace {

struct PipePair {
    UniqueFd read;
    UniqueFd write;
};

Result<PipePair> OpenPipe() {
    int ends[2];
    if (posix::Sys().pipe2(ends, O_CLOEXEC) != 0) return Error{errno, "pipe"};
    return PipePair{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSettings() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    int Prepare(int input, int output, int error) {
        int failed = ::posix_spawn_file_actions_adddup2(&actions_, input, 0);
        if (!failed) failed = ::posix_spawn_file_actions_adddup2(&actions_, output, 1);
        if (!failed) failed = ::posix_spawn_file_actions_adddup2(&actions_, error, 2);
        // Descriptors the host opened without close-on-exec must not leak either.
        if (!failed) failed = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);

        // A session of its own: the child never reads the host's terminal, and
        // its process group (id = pid) receives the break alone.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        if (!failed) failed = ::posix_spawnattr_setsigmask(&attributes_, &none);
        if (!failed) failed = ::posix_spawnattr_setsigdefault(&attributes_, &all);
        if (!failed)
            failed = ::posix_spawnattr_setflags(&attributes_,
                                                POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        return failed;
    }

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

UniqueFd OpenPidFd(pid_t pid) {
#if defined(SYS_pidfd_open)
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return UniqueFd();
#endif
}

std::uint32_t ExitCodeFromStatus(int status) {
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return signal == SIGINT ? kBreakExitCode : static_cast<std::uint32_t>(128 + signal);
    }
    return 1;
}

}  // namespace

Result<RunningChild> RunningChild::Start(const ChildCommand& command) {
    auto input = OpenPipe();
    if (!input) return input.error();
    // Output that goes straight into a file costs no copy through this process.
    const bool outputToFile = command.standardOutput && command.standardOutput->IsOpen();
    Result<PipePair> output = outputToFile ? Result<PipePair>(PipePair{}) : OpenPipe();
    if (!output) return output.error();
    auto error = OpenPipe();
    if (!error) return error.error();
    // A host may have closed its standard streams, so that one of these is 0,
    // 1 or 2 itself: then one dup2 in the child would overwrite another.
    std::vector<UniqueFd> copies;
    auto aboveStandardStreams = [&copies](int fd) {
        if (fd >= 3) return fd;
        copies.emplace_back(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
        return copies.back().Get();
    };
    const int inputEnd = aboveStandardStreams(input->read.Get());
    const int outputEnd = aboveStandardStreams(outputToFile ? static_cast<int>(command.standardOutput->NativeHandle())
                                                            : output->write.Get());
    const int errorEnd = aboveStandardStreams(error->write.Get());
    if (inputEnd < 0 || outputEnd < 0 || errorEnd < 0) return Error{errno, "dup"};

    SpawnSettings settings;
    if (int failed = settings.Prepare(inputEnd, outputEnd, errorEnd))
        return Error{failed, "prepare " + command.program};

    std::vector<std::string> arguments;
    arguments.reserve(command.arguments.size() + 1);
    arguments.push_back(command.program);
    arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
    std::vector<std::string> environment = posix::ChildEnvironment();
    std::vector<char*> argv = PointersTo(arguments);
    std::vector<char*> envp = PointersTo(environment);

    pid_t pid = -1;
    const int failed = posix::Sys().posix_spawn(&pid, command.program.c_str(), settings.Actions(),
                                                settings.Attributes(), argv.data(), envp.data());
    if (failed) return Error{failed, command.program.empty() ? std::string("svn") : command.program};

    RunningChild child;
    child.state_ = std::make_unique<State>();
    child.state_->pid = pid;
    child.state_->pidfd = OpenPidFd(pid);
    child.state_->stdoutRead = std::move(output->read);
    child.state_->stderrRead = std::move(error->read);
    // The write end of standard input closes here with input: the child finds
    // its input empty and at its end. Its output ends close with output/error,
    // so the child holds the only writers.
    for (int fd : {child.state_->stdoutRead.Get(), child.state_->stderrRead.Get()}) {
        if (fd < 0) continue;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // A roomier pipe lets the child write on while the reader is busy; the
        // system may refuse it, and the default size works too.
        (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    }
    return child;
}

namespace {

// Reads everything that waits in a non-blocking pipe; closes it at its end.
// Returns whether anything arrived.
template <class Deliver>
bool DrainPipe(UniqueFd& pipe, std::vector<char>& buffer, Deliver deliver) {
    bool received = false;
    while (pipe.IsValid()) {
        const ssize_t got = RetryOnInterrupt([&] { return ::read(pipe.Get(), buffer.data(), buffer.size()); });
        if (got > 0) {
            deliver(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            received = true;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        pipe.Reset();  // end of file, or an error that ends the pipe as well
    }
    return received;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

}  // namespace

ChildOutcome RunningChild::Pump(OutputSink& sink, const Event& cancel, const PumpTimings& timings) {
    ChildOutcome outcome;
    State& child = *state_;
    int status = 0;
    bool statusLost = false;
    bool exited = child.reaped;
    bool breakSent = false;
    Clock::time_point breakDeadline{};
    Clock::time_point lastActivity = Clock::now();
    const int cancelFd = static_cast<int>(cancel.NativeHandle());
    std::vector<char> buffer(1 << 18);

    auto reapIfEnded = [&](int flags) {
        if (exited) return;
        const pid_t done = RetryOnInterrupt([&] { return ::waitpid(child.pid, &status, flags); });
        // ECHILD: the system reaped the child itself (a host that ignores
        // SIGCHLD), and its exit status is gone with it.
        statusLost = done < 0 && errno == ECHILD;
        if (done == child.pid || statusLost) {
            exited = child.reaped = true;
            lastActivity = Clock::now();
        }
    };

    auto drain = [&] {
        const bool outData = DrainPipe(child.stdoutRead, buffer, [&](std::string_view b) { sink.StandardOutput(b); });
        const bool errData = DrainPipe(child.stderrRead, buffer, [&](std::string_view b) { sink.StandardError(b); });
        return outData || errData;
    };

    while (!(exited && !child.stdoutRead.IsValid() && !child.stderrRead.IsValid())) {
        // After a break nobody waits for a grandchild that goes on writing:
        // what the pipes hold now is kept, and the run ends.
        if (exited && breakSent) {
            drain();
            break;
        }
        std::array<pollfd, 4> waits{};
        nfds_t count = 0;
        auto watch = [&](int fd) { waits[count++] = pollfd{fd, POLLIN, 0}; };
        if (child.stdoutRead.IsValid()) watch(child.stdoutRead.Get());
        if (child.stderrRead.IsValid()) watch(child.stderrRead.Get());
        if (!exited && child.pidfd.IsValid()) watch(child.pidfd.Get());
        const bool watchCancel = !breakSent && cancelFd >= 0;
        if (watchCancel) watch(cancelFd);

        int timeout = -1;
        if (exited) {
            const auto idleEnd = lastActivity + timings.finalDrainIdle;
            if (Clock::now() >= idleEnd) break;
            timeout = MillisecondsUntil(idleEnd);
        } else if (breakSent) {
            timeout = MillisecondsUntil(breakDeadline);
        }
        if (!exited && !child.pidfd.IsValid()) timeout = timeout < 0 ? 20 : std::min(timeout, 20);

        const int ready = RetryOnInterrupt([&] { return ::poll(waits.data(), count, timeout); });
        if (ready < 0) break;

        if (drain() && exited) lastActivity = Clock::now();

        reapIfEnded(WNOHANG);

        if (watchCancel && cancel.IsSet()) {
            outcome.breakRequested = true;
            if (exited) break;  // only the final drain was left: the user no longer waits for it
            breakSent = true;
            ::kill(-child.pid, SIGINT);
            breakDeadline = Clock::now() + timings.breakGrace;
        }
        if (breakSent && !exited && Clock::now() >= breakDeadline) {
            ::kill(child.pid, SIGKILL);
            outcome.terminated = true;
            reapIfEnded(0);
        }
    }
    if (!outcome.breakRequested && cancel.IsSet()) outcome.breakRequested = true;
    child.stdoutRead.Reset();
    child.stderrRead.Reset();
    if (!exited) {
        // The loop only leaves early on a failed poll; do not leave a zombie.
        ::kill(child.pid, SIGKILL);
        outcome.terminated = true;
        reapIfEnded(0);
    }
    outcome.exitCode = outcome.terminated ? kTerminatedExitCode : statusLost ? 1 : ExitCodeFromStatus(status);
    return outcome;
}

}  // namespace platform
