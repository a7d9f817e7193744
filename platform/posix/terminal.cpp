/*
 * Measures the terminal, waits for its input and puts it back when a signal ends the program.
 * Signal handlers write a byte into non-blocking pipes, which WaitForInput polls beside the input
 * and the wake event. For the restore, RememberTerminalModes and RestoreTerminalOnCrash come first
 * and SetTerminalTaken(true) after them, since both clear the flag without which PutTerminalBack
 * does nothing. This state is process-wide, shared by the handlers and ordinary code.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/posix/unique_fd.hpp"
#include "platform/terminal.hpp"

namespace platform {

using posix::RetryOnInterrupt;

std::optional<TerminalSize> QueryTerminalSize(std::intptr_t fd) {
    struct winsize size {};
    // A terminal whose size was never set reports 0 rows or columns, which counts as unknown.
    if (::ioctl(static_cast<int>(fd), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return std::nullopt;
    return TerminalSize{size.ws_row, size.ws_col};
}

namespace {

// The signal handler can reach nothing but process-wide state.
int resizePipeRead = -1;
int resizePipeWrite = -1;

void NoteResize(int) {
    // The handler may interrupt code between a failed call and its look at errno, so the value is
    // put back.
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: a full pipe already holds a pending resize.
    (void)::write(resizePipeWrite, &byte, 1);
    errno = saved;
}

// Termination: the first signal is noted (and the waiting program woken), the
// second ends the program at once.
volatile sig_atomic_t terminationSignal = 0;
int terminationPipeRead = -1;
int terminationPipeWrite = -1;

// The terminal as the shell had it and the bytes that undo the program's modes.
struct termios shellModes {};
int restoreInFd = -1;
int restoreOutFd = -1;
// A fixed array, so that a handler can write the bytes without allocating.
char resetSequence[256];
std::size_t resetLength = 0;
volatile sig_atomic_t terminalTaken = 0;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void PutTerminalBack() {
    if (!terminalTaken) return;
    // Cleared before the work, so a signal that lands during the restore does not start it again.
    terminalTaken = 0;
    if (restoreOutFd >= 0) {
        std::size_t written = 0;
        while (written < resetLength) {
            // A write may take only part: with 20 bytes and 12 taken, the next round sends the
            // last 8 from offset 12.
            const ssize_t put = ::write(restoreOutFd, resetSequence + written, resetLength - written);
            if (put <= 0 && errno != EINTR) break;
            if (put > 0) written += static_cast<std::size_t>(put);
        }
    }
    if (restoreInFd >= 0) (void)::tcsetattr(restoreInFd, TCSANOW, &shellModes);
}

// Runs the signal's default action now (the handler was reset on entry).
[[noreturn]] void DieBy(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // A termination signal is blocked while its own handler runs. Without the unblock, raise would
    // leave it pending and _exit would run instead, so the parent would see exit code 143 for
    // SIGTERM (128 + 15) rather than a death by signal.
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void NoteCrash(int signal) {
    PutTerminalBack();
    DieBy(signal);
}

void NoteTermination(int signal) {
    // NoteCrash does not return, so the lines below run for the first signal only.
    if (terminationSignal != 0) NoteCrash(signal);
    const int saved = errno;
    terminationSignal = signal;
    const char byte = 1;
    (void)::write(terminationPipeWrite, &byte, 1);
    errno = saved;
}

Result<void> InstallHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    if (::sigaction(signal, &action, nullptr) != 0) return Error{errno, "sigaction"};
    return {};
}

bool DrainResizePipe() {
    bool any = false;
    char bytes[64];
    while (RetryOnInterrupt([&] { return ::read(resizePipeRead, bytes, sizeof bytes); }) > 0) any = true;
    return any;
}

// The pipe a handler writes to wake WaitForInput (non-blocking: a full pipe
// already holds a pending notice), and the handler for the signals.
Result<void> WatchSignals(int& readEnd, int& writeEnd, void (*handler)(int), std::initializer_list<int> signals) {
    // The read end doubles as the mark that this was set up; a repeated call changes nothing.
    if (readEnd >= 0) return {};
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return Error{errno, "pipe"};
    // Both ends are stored before a handler is installed, because a signal may arrive right after
    // sigaction and needs the pipe.
    readEnd = ends[0];
    writeEnd = ends[1];
    for (const int signal : signals)
        if (auto installed = InstallHandler(signal, handler, SA_RESTART); !installed) return installed;
    return {};
}

}  // namespace

Result<void> WatchTerminalResize() { return WatchSignals(resizePipeRead, resizePipeWrite, NoteResize, {SIGWINCH}); }

Result<void> WatchTerminationSignals() {
    return WatchSignals(terminationPipeRead, terminationPipeWrite, NoteTermination, {SIGTERM, SIGHUP, SIGQUIT, SIGINT});
}

int TerminationSignal() { return terminationSignal; }

// Takes the same way out as a crash, but from ordinary code: the terminal first, then the signal's
// default action, so the parent sees which signal ended the program.
void EndBySignal(int signal) {
    PutTerminalBack();
    DieBy(signal);
}

Result<void> RememberTerminalModes(std::intptr_t inFd) {
    struct termios modes {};
    if (::tcgetattr(static_cast<int>(inFd), &modes) != 0) return Error{errno, "tcgetattr"};
    // Lowered while the modes change, so a handler never restores a half-copied set.
    terminalTaken = 0;
    shellModes = modes;
    restoreInFd = static_cast<int>(inFd);
    return {};
}

Result<void> RestoreTerminalOnCrash(std::intptr_t outFd, const std::string& resetBytes) {
    terminalTaken = 0;
    restoreOutFd = static_cast<int>(outFd);
    // Bytes beyond the 256 of the array are dropped.
    resetLength = std::min(resetBytes.size(), sizeof resetSequence);
    std::memcpy(resetSequence, resetBytes.data(), resetLength);
    // SA_RESETHAND: a crash inside the handler ends the program plainly.
    for (const int signal : kCrashSignals)
        if (auto installed = InstallHandler(signal, NoteCrash, SA_RESETHAND | SA_NODEFER); !installed) return installed;
    return {};
}

void SetTerminalTaken(bool taken) { terminalTaken = taken ? 1 : 0; }

// Absent sources take no slot: with no wake event and only the resize pipe open, input is slot 0
// and resize slot 1, while the others stay -1.
InputReadiness WaitForInput(std::intptr_t inputFd, const Event& wake, int timeoutMs) {
    struct pollfd fds[4];
    nfds_t count = 0;
    int inputSlot = -1, wakeSlot = -1, resizeSlot = -1, endSlot = -1;
    if (inputFd >= 0) {
        inputSlot = static_cast<int>(count);
        fds[count++] = {static_cast<int>(inputFd), POLLIN, 0};
    }
    if (wake.IsValid()) {
        wakeSlot = static_cast<int>(count);
        fds[count++] = {static_cast<int>(wake.NativeHandle()), POLLIN, 0};
    }
    if (resizePipeRead >= 0) {
        resizeSlot = static_cast<int>(count);
        fds[count++] = {resizePipeRead, POLLIN, 0};
    }
    if (terminationPipeRead >= 0) {
        endSlot = static_cast<int>(count);
        fds[count++] = {terminationPipeRead, POLLIN, 0};
    }
    InputReadiness ready;
    // The request stays: every later wait reports it too.
    ready.ended = terminationSignal != 0;
    // Once termination is noted the poll only looks and does not wait, yet still reports the other
    // sources.
    const int result = ::poll(fds, count, ready.ended ? 0 : timeoutMs);
    if (result < 0) {
        // An interrupted wait is how a resize or a termination usually arrives.
        ready.resize = resizeSlot >= 0 && DrainResizePipe();
        ready.ended = terminationSignal != 0;
        return ready;
    }
    // A signal that lands between the check above and the poll has left its byte in the pipe, so
    // the poll returns at once and the request is seen here.
    if (endSlot >= 0 && fds[endSlot].revents != 0) ready.ended = true;
    // Any event counts, a hang-up or error too, so that the caller reads and learns of it from
    // ReadInput.
    if (inputSlot >= 0) ready.input = fds[inputSlot].revents != 0;
    if (wakeSlot >= 0) ready.wake = fds[wakeSlot].revents != 0;
    // Emptying the pipe merges several resizes into one notice and keeps the next poll from waking
    // for them again.
    if (resizeSlot >= 0 && fds[resizeSlot].revents != 0) ready.resize = DrainResizePipe();
    return ready;
}

// A result of 0 is the end of the input, not an error.
Result<std::size_t> ReadInput(std::intptr_t fd, char* buffer, std::size_t size) {
    const ssize_t count = RetryOnInterrupt([&] { return ::read(static_cast<int>(fd), buffer, size); });
    if (count < 0) { return Error{errno, "read terminal input"}; }
    return static_cast<std::size_t>(count);
}

}  // namespace platform
