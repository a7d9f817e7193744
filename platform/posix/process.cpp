#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/posix/child_environment.hpp"
#include "platform/posix/folder_handle.hpp"
#include "platform/posix/system_calls.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/process.hpp"
#include "platform/process_backend.hpp"

namespace platform {

using posix::RetryOnInterrupt;
using posix::UniqueFd;

constexpr std::size_t kReadBufferSize = 1 << 18;

struct RunningChild::State {
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
    bool statusLost = false;
    std::vector<char> buffer = std::vector<char>(kReadBufferSize);
    UniqueFd pidfd;  // invalid where the kernel has no pidfd_open
    UniqueFd stdoutRead;
    UniqueFd stderrRead;

    ~State() {
        // A child that nobody pumped must not outlive its owner as a zombie.
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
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

    // folder: the descriptor of the working folder where its path is too
    // long for one call, else -1 and the path is used.
    int Prepare(int input, int output, int error, const std::string& path, int folder) {
        int failed = ::posix_spawn_file_actions_adddup2(&actions_, input, 0);
        // The child alone changes its folder; a long path through its
        // descriptor, which the child inherits until its close-from.
        if (!failed && folder >= 0) failed = ::posix_spawn_file_actions_addfchdir_np(&actions_, folder);
        else if (!failed && !path.empty()) failed = ::posix_spawn_file_actions_addchdir_np(&actions_, path.c_str());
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

// The kernel's record of a process behind a pidfd (PIDFD_GET_INFO, Linux
// 6.15 and later), as far as the exit status: its first version.
struct PidFdInfo {
    std::uint64_t mask;
    std::uint64_t cgroupId;
    std::uint32_t ids[11];  // pid, tgid, ppid and the real, effective, saved and file-system user and group
    std::int32_t exitCode;  // a wait status
};
static_assert(sizeof(PidFdInfo) == 64);
constexpr std::uint64_t kPidFdInfoExit = 1U << 3;
constexpr unsigned long kPidFdGetInfo = _IOWR(0xFF, 11, PidFdInfo);

// The wait status of a child the system reaped itself (a host that ignores
// SIGCHLD), which pidfs keeps with the pidfd; nullopt where the kernel keeps
// none.
std::optional<int> StatusKeptWith(const UniqueFd& pidfd) {
    if (!pidfd.IsValid()) return std::nullopt;
    PidFdInfo info{};
    info.mask = kPidFdInfoExit;
    if (::ioctl(pidfd.Get(), kPidFdGetInfo, &info) != 0 || (info.mask & kPidFdInfoExit) == 0) return std::nullopt;
    return info.exitCode;
}

UniqueFd OpenPidFd(pid_t pid) {
#if defined(SYS_pidfd_open)
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return UniqueFd();
#endif
}

Result<void> WriteStandardInput(const UniqueFd& input, std::string_view bytes) {
    // The pipe holds it all, so the write never waits for the child.
    if (bytes.size() > kMaxStandardInput) return Error{E2BIG, "standard input"};
    if (bytes.empty()) return {};
    ::fcntl(input.Get(), F_SETFL, ::fcntl(input.Get(), F_GETFL) | O_NONBLOCK);
    const ssize_t written = RetryOnInterrupt([&] { return ::write(input.Get(), bytes.data(), bytes.size()); });
    if (written < 0) return Error{errno, "standard input"};
    if (static_cast<std::size_t>(written) != bytes.size()) return Error{EAGAIN, "standard input"};
    return {};
}

}  // namespace

Result<RunningChild> RunningChild::Start(const ChildCommand& command) {
    if (auto startable = process_backend::CheckStartable(command); !startable) return startable.error();
    if (command.standardInput.size() > kMaxStandardInput) return Error{E2BIG, "standard input"};
    UniqueFd folder;
    if (command.workingFolder.size() >= PATH_MAX) {
        auto opened = posix::OpenFolder(command.workingFolder);
        if (!opened) return opened.error();
        folder = std::move(opened).value();
    }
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
    const int folderEnd = folder.IsValid() ? aboveStandardStreams(folder.Get()) : -1;
    if (inputEnd < 0 || outputEnd < 0 || errorEnd < 0 || (folder.IsValid() && folderEnd < 0))
        return Error{errno, "dup"};

    SpawnSettings settings;
    if (int failed = settings.Prepare(inputEnd, outputEnd, errorEnd, command.workingFolder, folderEnd))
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
    // At once: a child the system reaps itself keeps its status with the pidfd.
    child.state_->pidfd = OpenPidFd(pid);
    // The child is collected by the state's end, should the input fail.
    if (auto written = WriteStandardInput(input->write, command.standardInput); !written) return written.error();
    child.state_->stdoutRead = std::move(output->read);
    child.state_->stderrRead = std::move(error->read);
    // The write end of standard input closes here with input: the child reads
    // what it was given and finds the end. Its output ends close with output/error,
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

// What one ReadAvailable takes from a pipe at most before the policy looks
// at its clocks again.
constexpr std::size_t kReadBound = 16 * kReadBufferSize;

// Reads what waits in a non-blocking pipe, up to kReadBound; closes it at its end.
template <class Deliver>
void DrainPipe(UniqueFd& pipe, std::vector<char>& buffer, Deliver deliver) {
    std::size_t taken = 0;
    while (pipe.IsValid() && taken < kReadBound) {
        const ssize_t got = RetryOnInterrupt([&] { return ::read(pipe.Get(), buffer.data(), buffer.size()); });
        if (got > 0) {
            deliver(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            taken += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        pipe.Reset();  // end of file, or an error that ends the pipe as well
    }
}

void Reap(RunningChild::State& child, int flags) {
    if (child.reaped) return;
    const pid_t done = RetryOnInterrupt([&] { return ::waitpid(child.pid, &child.status, flags); });
    // ECHILD: the system reaped the child itself (a host that ignores
    // SIGCHLD); its exit status is then only where the kernel kept it.
    if (done < 0 && errno == ECHILD) {
        const std::optional<int> kept = StatusKeptWith(child.pidfd);
        child.statusLost = !kept;
        if (kept) child.status = *kept;
        child.reaped = true;
        return;
    }
    if (done == child.pid) child.reaped = true;
}

}  // namespace

namespace process_backend {

bool Wait(State& child, const StopRequests& requests, std::chrono::milliseconds timeout) {
    std::array<pollfd, 5> waits{};
    nfds_t count = 0;
    auto watch = [&](int fd) { waits[count++] = pollfd{fd, POLLIN, 0}; };
    if (child.stdoutRead.IsValid()) watch(child.stdoutRead.Get());
    if (child.stderrRead.IsValid()) watch(child.stderrRead.Get());
    if (!child.reaped && child.pidfd.IsValid()) watch(child.pidfd.Get());
    for (const Event* request : {requests.breakRequest, requests.terminateRequest})
        if (request && request->IsValid()) watch(static_cast<int>(request->NativeHandle()));
    int milliseconds = static_cast<int>(std::min<long long>(timeout.count(), 1 << 30));
    // Without a pidfd the child's end is only seen by asking.
    if (!child.reaped && !child.pidfd.IsValid()) milliseconds = milliseconds < 0 ? 20 : std::min(milliseconds, 20);
    return RetryOnInterrupt([&] { return ::poll(waits.data(), count, milliseconds); }) >= 0;
}

void ReadAvailable(State& child, OutputSink& sink) {
    DrainPipe(child.stdoutRead, child.buffer, [&](std::string_view b) { sink.StandardOutput(b); });
    DrainPipe(child.stderrRead, child.buffer, [&](std::string_view b) { sink.StandardError(b); });
}

bool OutputOpen(const State& child) { return child.stdoutRead.IsValid() || child.stderrRead.IsValid(); }

bool Ended(State& child) {
    Reap(child, WNOHANG);
    return child.reaped;
}

bool SendBreak(State& child) { return ::kill(-child.pid, SIGINT) == 0 || errno == ESRCH; }

bool Terminate(State& child) {
    if (Ended(child)) return false;
    ::kill(child.pid, SIGKILL);
    Reap(child, 0);
    return true;
}

void CloseOutput(State& child) {
    child.stdoutRead.Reset();
    child.stderrRead.Reset();
}

std::uint32_t ExitCode(const State& child) {
    if (child.statusLost) return 1;
    if (WIFEXITED(child.status)) return static_cast<std::uint32_t>(WEXITSTATUS(child.status));
    if (WIFSIGNALED(child.status)) return static_cast<std::uint32_t>(128 + WTERMSIG(child.status));
    return 1;
}

}  // namespace process_backend

}  // namespace platform
