/*
 * Reports the terminal's size, waits for input, a wake event or a resize in one poll, and reads
 * input bytes. A resize goes from SIGWINCH through NoteResize into a pipe, whose read end
 * WaitForInput polls. WatchTerminalResize must have run for that: until then the pipe is -1 and
 * stays out of the poll.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/unique_fd.hpp"
#include "platform/terminal.hpp"

namespace platform {

using posix::RetryOnInterrupt;

std::optional<TerminalSize> QueryTerminalSize(std::intptr_t fd) {
    struct winsize size {};
    // A terminal can answer with zero rows or columns when its size is not set; that counts as
    // unknown too.
    if (::ioctl(static_cast<int>(fd), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return std::nullopt;
    return TerminalSize{size.ws_row, size.ws_col};
}

namespace {

// The signal handler can reach nothing but process-wide state.
int resizePipeRead = -1;
int resizePipeWrite = -1;

void NoteResize(int) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: a full pipe already holds a pending resize.
    (void)::write(resizePipeWrite, &byte, 1);
    errno = saved;
}

// Reads until the non-blocking pipe is empty, so several resizes since the last wait are reported
// as one.
bool DrainResizePipe() {
    bool any = false;
    char bytes[64];
    while (RetryOnInterrupt([&] { return ::read(resizePipeRead, bytes, sizeof bytes); }) > 0) any = true;
    return any;
}

}  // namespace

Result<void> WatchTerminalResize() {
    if (resizePipeRead >= 0) return {};
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return Error{errno, "pipe"};
    // Both ends are stored before the handler is installed, since it may run at once.
    resizePipeRead = ends[0];
    resizePipeWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = NoteResize;
    sigemptyset(&action.sa_mask);
    // Other interrupted calls resume, but poll still fails with EINTR, and WaitForInput handles
    // that.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGWINCH, &action, nullptr) != 0) return Error{errno, "sigaction SIGWINCH"};
    return {};
}

InputReadiness WaitForInput(std::intptr_t inputFd, const Event& wake, int timeoutMs) {
    struct pollfd fds[3];
    nfds_t count = 0;
    int inputSlot = -1, wakeSlot = -1, resizeSlot = -1;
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
    InputReadiness ready;
    const int result = ::poll(fds, count, timeoutMs);
    if (result < 0) {
        // An interrupted wait is how a resize usually arrives.
        ready.resize = resizeSlot >= 0 && DrainResizePipe();
        return ready;
    }
    // Any event counts, a hang-up or error as well, so the caller goes on to read and learns of it
    // there.
    if (inputSlot >= 0) ready.input = fds[inputSlot].revents != 0;
    if (wakeSlot >= 0) ready.wake = fds[wakeSlot].revents != 0;
    if (resizeSlot >= 0 && fds[resizeSlot].revents != 0) ready.resize = DrainResizePipe();
    return ready;
}

Result<std::size_t> ReadInput(std::intptr_t fd, char* buffer, std::size_t size) {
    const ssize_t count = RetryOnInterrupt([&] { return ::read(static_cast<int>(fd), buffer, size); });
    if (count < 0) { return Error{errno, "read terminal input"}; }
    // Zero means the end of the input.
    return static_cast<std::size_t>(count);
}

}  // namespace platform
