// The controlling terminal as an interactive program needs it: its size, its
// resize signal, and waiting for input together with wake-ups from other threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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

struct InputReadiness {
    bool input = false;   // bytes (or the end) wait on the input descriptor
    bool wake = false;    // the wake event was set
    bool resize = false;  // the terminal changed its size since the last wait
};

// Waits until one of them is ready or timeoutMs passes (negative: no limit).
// inputFd -1 waits for the wake event and the resize only. Any thread may set
// the event; one set before the wait is not lost.
InputReadiness WaitForInput(std::intptr_t inputFd, const Event& wake, int timeoutMs);

// Reads what waits on the descriptor (at most size bytes); 0 at its end. A
// descriptor with nothing to read fails with EAGAIN.
Result<std::size_t> ReadInput(std::intptr_t fd, char* buffer, std::size_t size);

}  // namespace platform
