// Notice that the entries of some folders changed on disk, so a view of them
// can be read again (inotify on Linux).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/event.hpp"
#include "platform/result.hpp"

namespace platform {

class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(FolderWatch&& other) noexcept;
    FolderWatch& operator=(FolderWatch&& other) noexcept;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    static Result<FolderWatch> Create();

    // From now on exactly these folders are watched (their own entries, not
    // those of deeper folders). Call it from one thread at a time.
    Result<void> SetFolders(const std::vector<std::string>& folders);

    enum class Wait { Changed, Stopped, TimedOut };
    // Waits for a change in a watched folder (the notices waiting are taken),
    // for stop to be set, or for timeoutMs (negative: no limit). One thread
    // may wait while another calls SetFolders.
    Wait WaitForChange(const Event& stop, int timeoutMs);

private:
    explicit FolderWatch(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = -1;
    std::vector<std::pair<int, std::string>> watches_;
};

}  // namespace platform
