/*
 * Shows a vertical menu and turns keys and mouse clicks into a choice. The hotkeys are settled
 * once, when the window is built, and both the drawing and the key handling use that list. Draw
 * also scrolls the list to the cursor and records where the entries landed; HandleKey needs those
 * places to match a click to an entry, so a draw must come before any click. RunMenu ties the two
 * together, redrawing before each read until a key gives an outcome other than None.
 */
#include "host/menu.hpp"
#include "host/text_width.hpp"

#include <algorithm>

namespace quibel::console {

// Works in two passes, so that an automatic letter never takes one that a later entry marks
// itself. With autoHighlight, "Copy" followed by "&Close" gives Close its 'c' first; Copy then
// finds 'c' taken and gets 'o'.
std::vector<char32_t> MenuHotkeys(const MenuSpec& menuSpec) {
    std::vector<char32_t> hotkeys(menuSpec.entries.size(), 0);
    // Only ASCII is tracked, which is enough because automatic hotkeys are picked from a-z and
    // 0-9. A marked hotkey outside ASCII still works but reserves nothing.
    std::vector<bool> taken(128, false);
    const auto take = [&](char32_t ch) {
        if (ch < 128) taken[ch] = true;
    };
    for (std::size_t i = 0; i < menuSpec.entries.size(); ++i) {
        if (menuSpec.entries[i].separator || menuSpec.showAmpersand) continue;
        hotkeys[i] = HotkeyOf(menuSpec.entries[i].text);
        take(hotkeys[i]);
    }
    if (!menuSpec.autoHighlight) return hotkeys;
    for (std::size_t i = 0; i < menuSpec.entries.size(); ++i) {
        if (menuSpec.entries[i].separator || hotkeys[i] != 0) continue;
        const std::string plain =
            menuSpec.showAmpersand ? menuSpec.entries[i].text : WithoutHotkeyMarker(menuSpec.entries[i].text);
        for (std::size_t at = 0; at < plain.size();) {
            const char32_t ch = LowerCharacter(NextCharacter(plain, at));
            const bool letterOrDigit = (ch >= U'a' && ch <= U'z') || (ch >= U'0' && ch <= U'9');
            // The range test must come first: it keeps the index inside the 128 slots of taken. An
            // entry whose letters and digits are all taken keeps 0, no hotkey.
            if (letterOrDigit && !taken[ch]) {
                hotkeys[i] = ch;
                take(ch);
                break;
            }
        }
    }
    return hotkeys;
}

// The hotkeys are computed from spec_, not from the parameter, which has been moved from by then;
// this relies on spec_ being declared before hotkeys_. The cursor starts on the first selected
// entry that is no separator, else on the first such entry, and stays -1 if there is none.
MenuWindow::MenuWindow(MenuSpec menuSpec) : spec_(std::move(menuSpec)), hotkeys_(MenuHotkeys(spec_)) {
    for (int i = 0; i < static_cast<int>(spec_.entries.size()); ++i) {
        if (spec_.entries[i].selected && Selectable(i)) {
            cursor_ = i;
            break;
        }
    }
    if (cursor_ < 0) {
        for (int i = 0; i < static_cast<int>(spec_.entries.size()); ++i) {
            if (Selectable(i)) {
                cursor_ = i;
                break;
            }
        }
    }
}

bool MenuWindow::Selectable(int index) const {
    return index >= 0 && index < static_cast<int>(spec_.entries.size()) && !spec_.entries[index].separator;
}

// Skips separators in the direction of step. The cursor changes only when a selectable entry is
// found, so without wrap a separator at the very end leaves it where it was. The count of tries
// ends the search when wrapping.
void MenuWindow::Move(int step, bool wrap) {
    const int count = static_cast<int>(spec_.entries.size());
    if (cursor_ < 0 || count == 0) return;
    int at = cursor_;
    for (int tries = 0; tries < count; ++tries) {
        int next = at + step;
        if (next < 0 || next >= count) {
            if (!wrap) return;
            // Adding count first keeps the remainder from going negative: with 5 entries, stepping
            // up from 0 gives (-1 + 5) % 5 = 4.
            next = (next + count) % count;
        }
        at = next;
        if (Selectable(at)) {
            cursor_ = at;
            return;
        }
    }
}

// The text as drawn, with the marker where the automatic hotkey is.
std::string MenuWindow::DisplayText(int index) const {
    const MenuEntry& entry = spec_.entries[index];
    if (spec_.showAmpersand) {
        std::string doubled;
        // The text goes on to functions that read a single '&' as the hotkey marker, so a literal
        // one is doubled.
        for (char c : entry.text) doubled += c == '&' ? std::string("&&") : std::string(1, c);
        return doubled;
    }
    if (HotkeyOf(entry.text) != 0 || hotkeys_[index] == 0) return entry.text;
    std::string text = entry.text;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        // The comparison is in lower case but the marker goes into the original text, before the
        // first match: hotkey 'o' turns "Copy" into "C&opy".
        if (LowerCharacter(NextCharacter(text, at)) == hotkeys_[index]) {
            text = text.substr(0, start) + '&' + text.substr(start);
            break;
        }
    }
    return text;
}

// Every outcome but None sets result_ first. Break keys are tested before all else, so a menu can
// claim even Enter or Esc for itself; their result carries the cursor, which is -1 when nothing is
// selectable.
MenuWindow::Outcome MenuWindow::HandleKey(const Key& key) {
    const int count = static_cast<int>(spec_.entries.size());
    for (std::size_t i = 0; i < spec_.breakKeys.size(); ++i) {
        if (spec_.breakKeys[i].vk == key.vk && spec_.breakKeys[i].mods == key.mods) {
            result_ = {cursor_, static_cast<int>(i)};
            return Outcome::Broken;
        }
    }
    if (key.IsWheel()) {
        // The wheel stops at the ends even in a menu that wraps.
        Move(key.mouse == MouseAction::WheelUp ? -1 : 1, false);
        return Outcome::None;
    }
    if (key.IsPress(MouseButton::Left)) {
        // Undoes the layout of the last Draw: with top_ 3 and firstRow_ 5, a click on row 7 is
        // entry 3 + 7 - 5 = 5. Clicks on the border, on a separator or outside the menu are
        // ignored and leave it open.
        const int index = top_ + key.row - firstRow_;
        if (key.row < firstRow_ || key.row >= firstRow_ + visibleRows_ || key.column <= left_ ||
            key.column >= left_ + width_ - 1 || index >= count || !Selectable(index))
            return Outcome::None;
        cursor_ = index;
        result_ = {index, -1};
        return Outcome::Chosen;
    }
    if (key.Is(far::VK_ESCAPE) || key.Is(far::VK_F10)) {
        result_ = {-1, -1};
        return Outcome::Cancelled;
    }
    if (key.Is(far::VK_RETURN)) {
        if (cursor_ < 0) return Outcome::None;
        result_ = {cursor_, -1};
        return Outcome::Chosen;
    }
    if (key.Is(far::VK_UP)) Move(-1, spec_.wrap);
    else if (key.Is(far::VK_DOWN)) Move(1, spec_.wrap);
    else if (key.Is(far::VK_HOME) || key.Is(far::VK_PRIOR)) {
        // The reset to -1 is what lets the loop run, as it stops once the cursor is set.
        cursor_ = -1;
        for (int i = 0; i < count && cursor_ < 0; ++i)
            if (Selectable(i)) cursor_ = i;
    } else if (key.Is(far::VK_END) || key.Is(far::VK_NEXT)) {
        for (int i = count - 1; i >= 0; --i) {
            if (Selectable(i)) {
                cursor_ = i;
                break;
            }
        }
    } else if (key.ch != 0 || (key.mods == far::PKF_ALT && key.vk != 0)) {
        // With Alt the key may carry no character, so its virtual key code stands in; for letters
        // that is the upper-case ASCII code, hence the lowering.
        const char32_t wanted = key.ch != 0 ? LowerCharacter(key.ch) : LowerCharacter(static_cast<char32_t>(key.vk));
        for (int i = 0; i < count; ++i) {
            // When entries share a hotkey the first one wins, and the others are reached only with
            // the cursor or mouse.
            if (hotkeys_[i] != 0 && hotkeys_[i] == wanted) {
                cursor_ = i;
                result_ = {i, -1};
                return Outcome::Chosen;
            }
        }
    }
    return Outcome::None;
}

void MenuWindow::Draw(Grid& grid) {
    int textWidth = std::max(TextWidth(spec_.title) + 4, TextWidth(spec_.bottom) + 4);
    for (int i = 0; i < static_cast<int>(spec_.entries.size()); ++i)
        textWidth = std::max(textWidth, TextWidth(WithoutHotkeyMarker(DisplayText(i))));
    // The 6 extra columns hold the borders, the check mark and the blanks around the text, which
    // starts at left + 3. A text 20 columns wide asks for a menu of 26.
    const int width = std::min(textWidth + 6, std::max(grid.Columns() - 2, 8));
    const int count = static_cast<int>(spec_.entries.size());
    int rows = count;
    if (spec_.maxHeight > 0) rows = std::min(rows, spec_.maxHeight);
    // Leaves room for the two border rows and two more: on 24 rows, 40 entries show 20 at a time.
    // An empty menu still gets one row.
    rows = std::max(1, std::min(rows, grid.Rows() - 4));
    visibleRows_ = rows;
    const int height = rows + 2;
    const int left = spec_.x >= 0 ? spec_.x : std::max(0, (grid.Columns() - width) / 2);
    const int top = spec_.y >= 0 ? spec_.y : std::max(0, (grid.Rows() - height) / 2);
    // Scrolls no further than needed to show the cursor: with 20 rows and top_ 0, cursor 25 gives
    // top_ 25 - 20 + 1 = 6.
    if (cursor_ >= 0) {
        if (cursor_ < top_) top_ = cursor_;
        if (cursor_ >= top_ + rows) top_ = cursor_ - rows + 1;
    }
    // Pulls the list back when more rows fit than before. The outer max matters for an empty menu,
    // where count - rows is -1.
    top_ = std::max(0, std::min(top_, count - rows));
    firstRow_ = top + 1;
    left_ = left;
    width_ = width;

    grid.Fill(top, left, height, width, U' ', Color::MenuText);
    grid.Box(top, left, height, width, Color::MenuBox, true);
    if (!spec_.title.empty()) {
        const std::string title = " " + spec_.title + " ";
        const int titleWidth = std::min(TextWidth(title), width - 2);
        grid.Text(top, left + (width - titleWidth) / 2, title, Color::MenuBox, titleWidth);
    }
    if (!spec_.bottom.empty()) {
        const std::string bottom = " " + spec_.bottom + " ";
        const int bottomWidth = std::min(TextWidth(bottom), width - 2);
        grid.Text(top + height - 1, left + (width - bottomWidth) / 2, bottom, Color::MenuBox, bottomWidth);
    }
    for (int row = 0; row < rows && top_ + row < count; ++row) {
        const int index = top_ + row;
        const MenuEntry& entry = spec_.entries[index];
        const int y = top + 1 + row;
        if (entry.separator) {
            grid.HorizontalLine(y, left, width, Color::MenuBox, true, true);
            if (!entry.text.empty()) {
                const std::string text = " " + entry.text + " ";
                const int w = std::min(TextWidth(text), width - 2);
                grid.Text(y, left + (width - w) / 2, text, Color::MenuBox, w);
            }
            continue;
        }
        const bool atCursor = index == cursor_;
        const Color text = atCursor ? Color::MenuCursor : Color::MenuText;
        const Color hot = atCursor ? Color::MenuCursorHotkey : Color::MenuHotkey;
        grid.Fill(y, left + 1, 1, width - 2, U' ', text);
        if (entry.checked) grid.Put(y, left + 1, U'√', text);
        grid.HotkeyText(y, left + 3, DisplayText(index), text, hot, width - 5);
    }
}

// Closed input returns the default result, whose index of -1 reads the same as Esc. The scope is
// declared after the window, so it ends while the window still exists.
MenuResult RunMenu(Console& console, MenuSpec menuSpec) {
    MenuWindow window(std::move(menuSpec));
    LayerScope scope(console, window);
    while (true) {
        console.Redraw();
        const InputEvent event = console.Read();
        if (event.kind == InputEvent::Kind::Closed) return {};
        if (event.kind != InputEvent::Kind::Key) continue;
        if (window.HandleKey(event.key) != MenuWindow::Outcome::None) return window.Result();
    }
}

}  // namespace quibel::console
