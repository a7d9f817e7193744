// The controlling terminal as an interactive program needs it: its size, its
// resize signal, and waiting for input together with wake-ups from other threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/result.hpp"

namespace platform {

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// The size of the terminal on the descriptor; nullopt when it is not a terminal.
std::optional<TerminalSize> QueryTerminalSize(std::intptr_t fd);

// A wake-up any thread can give to a thread waiting in WaitForInput. Wake never
// blocks and wake-ups given before the wait are not lost.
class WakeChannel {
public:
    WakeChannel() = default;
    ~WakeChannel();
    WakeChannel(WakeChannel&& other) noexcept;
    WakeChannel& operator=(WakeChannel&& other) noexcept;
    WakeChannel(const WakeChannel&) = delete;
    WakeChannel& operator=(const WakeChannel&) = delete;

    static Result<WakeChannel> Create();
    bool IsValid() const { return handle_ >= 0; }
    void Wake() const;
    // Forgets the wake-ups given so far.
    void Drain() const;
    std::intptr_t NativeHandle() const { return handle_; }

private:
    explicit WakeChannel(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = -1;
};

// From now on a change of the terminal's size is noticed by WaitForInput.
// The signal handler is process-wide, as signals are.
Result<void> WatchTerminalResize();

struct InputReadiness {
    bool input = false;   // bytes (or the end) wait on the input descriptor
    bool wake = false;    // the wake channel was woken
    bool resize = false;  // the terminal changed its size since the last wait
};

// Waits until one of them is ready or timeoutMs passes (negative: no limit).
// inputFd -1 waits for the wake channel and the resize only.
InputReadiness WaitForInput(std::intptr_t inputFd, const WakeChannel& wake, int timeoutMs);

// Reads what waits on the descriptor (at most size bytes); 0 at its end. A
// descriptor with nothing to read fails with EAGAIN.
Result<std::size_t> ReadInput(std::intptr_t fd, char* buffer, std::size_t size);

}  // namespace platform
