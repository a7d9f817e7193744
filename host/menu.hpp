// Vertical menus: the plugins menu, the plugins' own menus (Menu service),
// history lists.
#pragma once

#include <string>
#include <vector>

#include "host/console.hpp"

namespace quibel::console {

struct MenuEntry {
    std::string text;  // with an optional '&' before the hotkey
    bool separator = false;
    bool checked = false;
    bool selected = false;
};

struct MenuSpec {
    std::string title;
    std::string bottom;
    std::vector<MenuEntry> entries;
    bool wrap = false;           // Up on the first entry goes to the last and back
    bool autoHighlight = false;  // entries without '&' get the first free letter as hotkey
    bool showAmpersand = false;  // '&' is shown, not a marker
    int x = -1, y = -1;          // top-left corner; -1 centres
    int maxHeight = 0;           // visible entries; 0: as many as fit
    std::vector<Key> breakKeys;
};

struct MenuResult {
    int index = -1;      // the entry chosen (or the cursor's for a break key); -1 for Esc
    int breakCode = -1;  // index into breakKeys, -1 when none ended the menu
};

// The hotkey of every entry (0 for none), lowercased.
std::vector<char32_t> MenuHotkeys(const MenuSpec& menuSpec);

class MenuWindow : public Layer {
public:
    explicit MenuWindow(MenuSpec menuSpec);

    enum class Outcome { None, Chosen, Cancelled, Broken };
    Outcome HandleKey(const Key& key);
    void Draw(Grid& grid) override;
    MenuResult Result() const { return result_; }
    int Cursor() const { return cursor_; }

private:
    bool Selectable(int index) const;
    void Move(int step, bool wrap);
    std::string DisplayText(int index) const;

    MenuSpec spec_;
    std::vector<char32_t> hotkeys_;
    int cursor_ = -1;
    int top_ = 0;
    int visibleRows_ = 1;
    int firstRow_ = 0, left_ = 0, width_ = 0;  // where the entries were last drawn
    MenuResult result_;
};

// Runs a menu until the user chooses, cancels or presses a break key.
MenuResult RunMenu(Console& console, MenuSpec menuSpec);

}  // namespace quibel::console
