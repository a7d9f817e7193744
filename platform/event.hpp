// An event one thread sets and another waits for (together with a child
// process and its pipes, see process.hpp, or with terminal input, see
// terminal.hpp). Once set it stays set until it is reset. Set never blocks.
#pragma once

#include <cstdint>

#include "platform/result.hpp"

namespace platform {

class Event {
public:
    Event() = default;
    ~Event();
    Event(Event&& other) noexcept;
    Event& operator=(Event&& other) noexcept;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    static Result<Event> Create();

    bool IsValid() const;
    void Set();
    bool IsSet() const;
    void Reset();
    // The waitable handle (an eventfd on Linux, an event HANDLE on Windows).
    std::intptr_t NativeHandle() const { return handle_; }

private:
    explicit Event(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = -1;
};

}  // namespace platform
