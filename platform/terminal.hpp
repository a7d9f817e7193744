// The controlling terminal as an interactive program needs it: its size, its
// resize signal, and waiting for input together with wake-ups from other threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/event.hpp"
#include "platform/result.hpp"

namespace platform {

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// The size of the terminal on the descriptor; nullopt when it is not a terminal.
std::optional<TerminalSize> QueryTerminalSize(std::intptr_t fd);

// From now on a change of the terminal's size is noticed by WaitForInput.
// The signal handler is process-wide, as signals are.
Result<void> WatchTerminalResize();

// SIGTERM, SIGHUP, SIGQUIT and SIGINT end the program in order from now on:
// WaitForInput reports the request (ended), the program closes its windows and
// cleans up, and then ends itself with EndBySignal. A second such signal ends
// it at once, the terminal put back first as after a crash.
Result<void> WatchTerminationSignals();
// The signal that asked the program to end; 0 for none so far.
int TerminationSignal();
// Ends the process by signal as that signal's default action does, so that the
// parent sees the signal in the exit status.
[[noreturn]] void EndBySignal(int signal);

// The modes the terminal on inFd has now (as the shell had it): what a crash
// puts back.
Result<void> RememberTerminalModes(std::intptr_t inFd);
// From now on a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) writes
// resetBytes to outFd and puts the remembered modes back before the process
// dies, while the terminal is taken (see SetTerminalTaken). The bytes are
// copied; the handler makes only async-signal-safe calls.
Result<void> RestoreTerminalOnCrash(std::intptr_t outFd, const std::string& resetBytes);
// Whether the program has the terminal in its own modes now (false while a
// command runs on it, and after the program gave it back).
void SetTerminalTaken(bool taken);

struct InputReadiness {
    bool input = false;   // bytes (or the end) wait on the input descriptor
    bool wake = false;    // the wake event was set
    bool resize = false;  // the terminal changed its size since the last wait
    bool ended = false;   // a signal asked the program to end
};

// Waits until one of them is ready or timeoutMs passes (negative: no limit).
// inputFd -1 waits for the wake event and the resize only. Any thread may set
// the event; one set before the wait is not lost.
InputReadiness WaitForInput(std::intptr_t inputFd, const Event& wake, int timeoutMs);

// Reads what waits on the descriptor (at most size bytes); 0 at its end. A
// descriptor with nothing to read fails with EAGAIN.
Result<std::size_t> ReadInput(std::intptr_t fd, char* buffer, std::size_t size);

}  // namespace platform
