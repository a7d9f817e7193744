// The mouse on the panels and on their key bar.
#include <chrono>

#include "host/app.hpp"

namespace quibel::console {

using namespace far;

namespace {

constexpr auto kDoubleClick = std::chrono::milliseconds(400);
constexpr int kWheelStep = 3;

}  // namespace

// Handles one mouse event and stops at the first panel whose rectangle holds the pointer.
void App::HandleMouse(const Key& key) {
    const int rows = console_.Rows();
    // Events on the bottom row end here whether or not they hit a label, so a panel never sees
    // them.
    if (key.row == rows - 1) {
        if (const std::optional<Key> pressed = KeyBarPress(key, rows - 1, console_.Columns(), kKeyBarLabels))
            HandleKey(*pressed);
        return;
    }
    for (int side = 0; side < 2; ++side) {
        Panel& panel = *panels_[side];
        // A full-screen panel hides the other one.
        if (side != active_ && ActivePanel().FullScreen()) continue;
        const Rect& rect = panel.LastRect();
        // The far edges are exclusive: top 0 with height 10 covers rows 0 to 9.
        if (key.row < rect.top || key.row >= rect.top + rect.height || key.column < rect.left ||
            key.column >= rect.left + rect.width)
            continue;
        // The wheel moves the cursor of the panel under the pointer and leaves the active panel as
        // it is.
        if (key.IsWheel()) return panel.MoveCursor(key.mouse == MouseAction::WheelUp ? -kWheelStep : kWheelStep);
        const bool left = key.IsPress(MouseButton::Left), right = key.IsPress(MouseButton::Right);
        if (!left && !right) return;
        // Done before the entry test, so a click that hits no entry still activates the panel.
        if (side != active_) {
            active_ = side;
            SyncCurrentFolder();
        }
        const int index = panel.EntryAt(key.row, key.column);
        if (index < 0) return;
        panel.SetCursor(index);
        if (right) return panel.ToggleSelection(index);
        const auto now = std::chrono::steady_clock::now();
        const bool second =
            lastClick_.panel == &panel && lastClick_.index == index && now - lastClick_.time < kDoubleClick;
        // A third click starts a new pair.
        lastClick_ = {&panel, index, second ? std::chrono::steady_clock::time_point{} : now};
        if (!second) return;
        // Enter goes through HandleKey only while the command line is empty; with text there, the
        // entry is entered directly.
        if (command_.text.empty()) return HandleKey(Key{VK_RETURN, 0, 0});
        return EnterCursorItem();
    }
}

}  // namespace quibel::console
