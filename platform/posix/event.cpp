/*
 * Implements the event as an eventfd counter: Set adds one, Reset reads it back to zero, and a
 * non-zero counter makes the descriptor readable for anyone polling it. An object without a
 * descriptor holds -1, on which Set and Reset do nothing.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/event.hpp"
#include "platform/posix/unique_fd.hpp"

namespace platform {

Event::~Event() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Event::Event(Event&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

Event& Event::operator=(Event&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

Result<Event> Event::Create() {
    // Without EFD_NONBLOCK, Reset would hang on an event that is not set, since reading a zero
    // counter blocks.
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return Error{errno, "eventfd"};
    return Event(fd);
}

bool Event::IsValid() const { return handle_ >= 0; }

void Event::Set() {
    if (handle_ < 0) return;
    const std::uint64_t one = 1;
    // The counter stays non-zero until Reset reads it.
    (void)posix::RetryOnInterrupt([&] { return ::write(static_cast<int>(handle_), &one, sizeof one); });
}

void Event::Reset() {
    if (handle_ < 0) return;
    // One read takes the whole counter, so a single Reset undoes several Sets.
    std::uint64_t count = 0;
    (void)posix::RetryOnInterrupt([&] { return ::read(static_cast<int>(handle_), &count, sizeof count); });
}

bool Event::IsSet() const {
    if (handle_ < 0) return false;
    // Polling with timeout 0 looks without waiting and, unlike a read, leaves the event set.
    pollfd entry{static_cast<int>(handle_), POLLIN, 0};
    return posix::RetryOnInterrupt([&] { return ::poll(&entry, 1, 0); }) == 1 && (entry.revents & POLLIN);
}

}  // namespace platform
