/*
 * Watches a set of folders through one inotify descriptor. SetFolders brings the kernel's watches
 * in line with the wanted paths and records them in watches_, and WaitForChange sleeps in poll
 * until a notice, the stop event or the timeout. Notices only say that something changed, not
 * what, so the caller has to list the folders again.
 */
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/folder_watch.hpp"
#include "platform/posix/unique_fd.hpp"

namespace platform {

namespace {

// What changes a folder's listing: entries made, removed, renamed, written or
// given other attributes, and the folder itself going.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Reads every notice waiting; true when one of them is a change (a watch
// removed by SetFolders also leaves a notice, which is none).
bool DrainNotices(int fd) {
    // The kernel writes inotify_event records straight into these bytes, so they need that type's
    // alignment.
    alignas(inotify_event) char buffer[16 * 1024];
    bool changed = false;
    while (true) {
        const ssize_t count = posix::RetryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
        // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of
        // hanging.
        if (count <= 0) return changed;
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (!(event->mask & IN_IGNORED)) changed = true;
            // Records vary in length: a 16-byte header with a 16-byte name field moves on by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace

FolderWatch::~FolderWatch() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

FolderWatch::FolderWatch(FolderWatch&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), watches_(std::move(other.watches_)) {}

FolderWatch& FolderWatch::operator=(FolderWatch&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
        watches_ = std::move(other.watches_);
    }
    return *this;
}

Result<FolderWatch> FolderWatch::Create() {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return Error{errno, "inotify_init1"};
    return FolderWatch(fd);
}

Result<void> FolderWatch::SetFolders(const std::vector<std::string>& folders) {
    const int fd = static_cast<int>(handle_);
    // Folders still wanted keep their watch, so their waiting notices are not lost.
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (std::find(folders.begin(), folders.end(), it->second) != folders.end()) {
            ++it;
            continue;
        }
        (void)::inotify_rm_watch(fd, it->first);
        it = watches_.erase(it);
    }
    Result<void> result;
    for (const std::string& folder : folders) {
        const bool watched =
            std::any_of(watches_.begin(), watches_.end(), [&](const auto& w) { return w.second == folder; });
        if (watched) continue;
        const int descriptor = ::inotify_add_watch(fd, folder.c_str(), kEvents);
        if (descriptor < 0) {
            // One failure does not stop the others. The last error is returned, and the failed
            // folder stays unrecorded, so the next call tries it again.
            result = Error{errno, "inotify_add_watch " + folder};
            continue;
        }
        watches_.emplace_back(descriptor, folder);
    }
    return result;
}

FolderWatch::Wait FolderWatch::WaitForChange(const Event& stop, int timeoutMs) {
    struct pollfd fds[2] = {{static_cast<int>(handle_), POLLIN, 0}, {static_cast<int>(stop.NativeHandle()), POLLIN, 0}};
    while (true) {
        const int ready = ::poll(fds, stop.IsValid() ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Wait::TimedOut;
        // Stop is checked first, so it wins over a change that arrives together with it.
        if (stop.IsValid() && fds[1].revents != 0) return Wait::Stopped;
        // If only removed watches left notices, waiting goes on.
        if (DrainNotices(static_cast<int>(handle_))) return Wait::Changed;
    }
}

}  // namespace platform
