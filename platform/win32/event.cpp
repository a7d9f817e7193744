#include <utility>

#include "platform/event.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

using win32::HandleFrom;

// The handle is kept as -1 when there is none, like the POSIX descriptor.
static void CloseEventHandle(std::intptr_t handle) {
    if (handle != -1) ::CloseHandle(HandleFrom(handle));
}

Event::~Event() { CloseEventHandle(handle_); }

Event::Event(Event&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

Event& Event::operator=(Event&& other) noexcept {
    if (this != &other) {
        CloseEventHandle(handle_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

Result<Event> Event::Create() {
    // Manual reset: once set it stays set, however many waits see it. Not
    // inheritable, so no child ever holds it.
    HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!event) return Error{win32::LastError(), "CreateEvent"};
    return Event(win32::NativeFrom(event));
}

bool Event::IsValid() const { return handle_ != -1; }

void Event::Set() {
    if (handle_ != -1) ::SetEvent(HandleFrom(handle_));
}

void Event::Reset() {
    if (handle_ != -1) ::ResetEvent(HandleFrom(handle_));
}

bool Event::IsSet() const { return handle_ != -1 && ::WaitForSingleObject(HandleFrom(handle_), 0) == WAIT_OBJECT_0; }

}  // namespace platform
