// Keeps file panels true to the disk: a thread waits for changes in the
// folders they show and wakes the console once per burst of changes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/console.hpp"
#include "platform/folder_watch.hpp"

namespace quibel::console {

class PanelWatcher {
public:
    // Without inotify (or with no watches left) nothing is noticed; Ctrl+R still reads again.
    explicit PanelWatcher(Console& console);
    ~PanelWatcher();
    PanelWatcher(const PanelWatcher&) = delete;
    PanelWatcher& operator=(const PanelWatcher&) = delete;

    // The folders to watch from now on (a call with the same ones costs nothing).
    void Watch(const std::vector<std::string>& folders);
    // True once after a burst of changes.
    bool TakeChange() { return changed_.exchange(false); }

    // Changes this close together are one burst: one re-read for many files.
    static constexpr int kCoalesceMs = 100;

private:
    void WaitLoop();

    Console& console_;
    platform::FolderWatch watch_;
    platform::Event stop_;
    std::vector<std::string> folders_;
    std::atomic<bool> changed_{false};
    std::thread thread_;
};

}  // namespace quibel::console
