/*
 * Runs one background thread that turns folder notifications into a flag the console side can
 * collect. The constructor makes the watch and the stop event, then starts WaitLoop, which sleeps
 * in the watch, gathers a burst, sets changed_ and wakes the console; TakeChange reads the flag
 * and clears it. Watch and SetHeld change the folder set while that thread runs.
 */
#include "host/panel_watcher.hpp"

#include <algorithm>
#include <chrono>

#include "platform/environment.hpp"
#include "platform/files.hpp"

namespace quibel::console {

PanelWatcher::PanelWatcher(Console& console)
    : console_(console), rereadLog_(platform::GetEnvironment("QUIBEL_TEST_REREAD_COUNT").value_or(std::string())) {
    auto watch = platform::FolderWatch::Create();
    auto stop = platform::Event::Create();
    if (!watch || !stop) return;
    watch_ = std::move(watch.value());
    stop_ = std::move(stop.value());
    // Started last, since WaitLoop uses watch_ and stop_ at once.
    thread_ = std::thread([this] { WaitLoop(); });
}

PanelWatcher::~PanelWatcher() {
    if (!thread_.joinable()) return;
    stop_.Set();
    // The thread uses members of this object, so it has to end before they are destroyed.
    thread_.join();
}

void PanelWatcher::Watch(const std::vector<std::string>& folders) {
    if (!thread_.joinable() || folders == folders_) return;
    folders_ = folders;
    // A folder that cannot be watched is read again only on Ctrl+R.
    if (!held_) (void)watch_.SetFolders(folders_);
}

void PanelWatcher::SetHeld(bool held) {
    // folders_ is left alone, so releasing the hold watches the latest list, even one given
    // meanwhile.
    held_ = held;
    if (thread_.joinable()) (void)watch_.SetFolders(held ? std::vector<std::string>{} : folders_);
}

bool PanelWatcher::TakeChange() {
    if (!changed_.exchange(false)) return false;
    ++rereads_;
    if (!rereadLog_.empty()) (void)platform::WriteFileAtomically(rereadLog_, std::to_string(rereads_));
    return true;
}

void PanelWatcher::WaitLoop() {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    Clock::time_point lastReport;
    auto interval = milliseconds(kCoalesceMs);
    while (true) {
        platform::FolderWatch::Wait wait = watch_.WaitForChange(stop_, -1);
        if (wait == platform::FolderWatch::Wait::Stopped) return;
        const auto first = Clock::now();
        // After a quiet spell a change shows soon again; while changes go on,
        // the wait for the next re-read grows.
        if (first - lastReport > milliseconds(kBusyIntervalMs)) interval = milliseconds(kCoalesceMs);
        // With changes at 0 and 150 ms after a quiet spell, the first is reported at 100, the
        // second at max(250, 100 + 200) = 300.
        const auto end = std::max(first + milliseconds(kCoalesceMs), lastReport + interval);
        // Take the rest of the burst until then.
        while (true) {
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
            if (left <= 0) break;
            wait = watch_.WaitForChange(stop_, static_cast<int>(left));
            if (wait == platform::FolderWatch::Wait::Stopped) return;
        }
        lastReport = Clock::now();
        interval = std::min(interval * 2, milliseconds(kBusyIntervalMs));
        // Set before the wake, so the woken side finds it.
        changed_ = true;
        console_.Wake();
    }
}

}  // namespace quibel::console
