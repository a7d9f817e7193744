// Keeps file panels true to the disk: a thread waits for changes in the
// folders they show and wakes the console once per burst of changes; a
// folder that keeps changing is read again less and less often, down to
// twice a second.
#pragma once

#include <atomic>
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
    // True once after a burst of changes: the panels are read again.
    bool TakeChange();

    // While one lives nothing is watched: the host's own operation wakes no
    // one for each file it makes, and the host reads the panels itself afterwards.
    class Hold {
    public:
        explicit Hold(PanelWatcher& watcher) : watcher_(watcher) { watcher_.SetHeld(true); }
        ~Hold() { watcher_.SetHeld(false); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PanelWatcher& watcher_;
    };

    // Changes this close together are one burst: one re-read for many files.
    static constexpr int kCoalesceMs = 100;
    // While changes go on, each wait for the next re-read doubles up to this.
    static constexpr int kBusyIntervalMs = 500;

private:
    void WaitLoop();
    void SetHeld(bool held);

    Console& console_;
    platform::FolderWatch watch_;
    platform::Event stop_;
    std::vector<std::string> folders_;
    bool held_ = false;
    std::atomic<bool> changed_{false};
    // Tests count the re-reads: a file named by QUIBEL_TEST_REREAD_COUNT holds their number.
    std::string rereadLog_;
    int rereads_ = 0;
    std::thread thread_;
};

}  // namespace quibel::console
