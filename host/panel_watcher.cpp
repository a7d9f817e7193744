/*
 * A background thread blocks on the folder watch and turns each burst of changes into one flag and
 * one console wake-up. Watch replaces the set of folders, WaitLoop raises changed_, and TakeChange
 * reads and clears it. The stop event ends either wait in the loop, which lets the destructor join
 * the thread.
 */
#include "host/panel_watcher.hpp"

#include <chrono>

namespace quibel::console {

// The thread starts last, when watch_ and stop_ are in place. If either cannot be made it never
// starts, and the joinable() checks turn the other methods into no-ops.
PanelWatcher::PanelWatcher(Console& console) : console_(console) {
    auto watch = platform::FolderWatch::Create();
    auto stop = platform::Event::Create();
    if (!watch || !stop) return;
    watch_ = std::move(watch.value());
    stop_ = std::move(stop.value());
    thread_ = std::thread([this] { WaitLoop(); });
}

PanelWatcher::~PanelWatcher() {
    if (!thread_.joinable()) return;
    stop_.Set();
    thread_.join();
}

void PanelWatcher::Watch(const std::vector<std::string>& folders) {
    if (!thread_.joinable() || folders == folders_) return;
    folders_ = folders;
    // A folder that cannot be watched is read again only on Ctrl+R.
    (void)watch_.SetFolders(folders_);
}

void PanelWatcher::WaitLoop() {
    using Clock = std::chrono::steady_clock;
    while (true) {
        platform::FolderWatch::Wait wait = watch_.WaitForChange(stop_, -1);
        if (wait == platform::FolderWatch::Wait::Stopped) return;
        // Take the rest of the burst, but never wait longer than the window.
        const auto end = Clock::now() + std::chrono::milliseconds(kCoalesceMs);
        while (wait != platform::FolderWatch::Wait::TimedOut) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) break;
            wait = watch_.WaitForChange(stop_, static_cast<int>(left));
            if (wait == platform::FolderWatch::Wait::Stopped) return;
        }
        // Raised before the wake-up, so a console that wakes and asks TakeChange finds it.
        changed_ = true;
        console_.Wake();
    }
}

}  // namespace quibel::console
