/*
 * Runs modal dialogs made of an array of items. DialogModel works on its own copy of the items and
 * handles layout, focus, editing and drawing, while DialogRun feeds it events and talks to the
 * dialog procedure. A key goes to the procedure first, then to the model, whose action may ask to
 * close; TryClose lets the procedure refuse, and Finish writes the results back to the caller's
 * items. The model has no lock, so other threads can only queue a close, which the loop in Run
 * picks up.
 */
#include "host/dialog.hpp"
#include "host/text_width.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "host/menu.hpp"

namespace quibel::console {

using namespace far;

namespace {

// True if any bit of the mask is set, so a mask of two flags asks for either of them.
bool HasFlag(const FarDialogItem& item, DWORD flag) { return (item.Flags & flag) != 0; }

// A combo box counts as an edit field throughout: it takes typed text and has a cursor and a
// history.
bool IsEditType(int type) { return type == DI_EDIT || type == DI_PSWEDIT || type == DI_FIXEDIT || type == DI_COMBOBOX; }

// Data may fill its array without a closing zero; strnlen stops at the end of the array.
std::string DataOf(const FarDialogItem& item) { return std::string(item.Data, strnlen(item.Data, sizeof item.Data)); }

// The label an item shows, as it takes cells on its row.
std::string LabelOf(const FarDialogItem& item) {
    std::string text = DataOf(item);
    switch (item.Type) {
        case DI_BUTTON:
            if (HasFlag(item, DIF_NOBRACKETS)) return text;
            // The brackets add four cells: "OK" takes 6, and its caption starts 2 cells in, where
            // DrawItem puts the cursor.
            return item.DefaultButton ? "{ " + text + " }" : "[ " + text + " ]";
        case DI_CHECKBOX: return std::string(item.Selected ? "[x] " : "[ ] ") + text;
        case DI_RADIOBUTTON: return std::string(item.Selected ? "(•) " : "( ) ") + text;
        default: return text;
    }
}

// Counts cells, not bytes, and leaves out the hotkey marker when it is not shown: "[ &OK ]" is 6
// wide.
int LabelWidth(const FarDialogItem& item) {
    const std::string label = LabelOf(item);
    return TextWidth(HasFlag(item, DIF_SHOWAMPERSAND) ? label : WithoutHotkeyMarker(label));
}

}  // namespace

// Both the longest wait in Run and the least time between two DN_ENTERIDLE messages.
constexpr std::chrono::milliseconds kIdleInterval{100};
FarDialogItem HostDialogItem(int type, int x1, int y1, int x2, int y2, std::string_view text, DWORD flags) {
    FarDialogItem item{};
    item.Type = type;
    item.X1 = x1, item.Y1 = y1, item.X2 = x2, item.Y2 = y2;
    item.Flags = flags;
    // The precision is needed because a string_view has no closing zero; snprintf cuts the text to
    // the array and ends it.
    std::snprintf(item.Data, sizeof item.Data, "%.*s", static_cast<int>(text.size()), text.data());
    return item;
}

// TryClose takes 0 as a refusal, so DN_CLOSE has to answer 1. For DN_KEY the 0 means the key was
// not handled.
far::intptr DefaultDialogAnswer(int message) { return message == DN_CLOSE ? 1 : 0; }

DWORD HostKeyCode(const Key& key) {
    // The code is the character when the key has one, or the key's own number for letters, digits
    // and a few control keys. Other keys get 0x10000 added, so that VK_UP (0x26) becomes 0x10026
    // and is not mistaken for '&'.
    DWORD code = 0;
    if (key.vk >= 'A' && key.vk <= 'Z') code = key.ch != 0 ? static_cast<DWORD>(key.ch) : static_cast<DWORD>(key.vk);
    else if (key.ch != 0) code = static_cast<DWORD>(key.ch);
    else if (key.vk == VK_RETURN || key.vk == VK_ESCAPE || key.vk == VK_TAB || key.vk == VK_BACK ||
             (key.vk >= '0' && key.vk <= '9') || key.vk == VK_SPACE)
        code = static_cast<DWORD>(key.vk);
    else code = 0x10000u | static_cast<DWORD>(key.vk);
    if (key.mods & PKF_CONTROL) code |= KEY_CTRL;
    if (key.mods & PKF_ALT) code |= KEY_ALT;
    // A character already reflects Shift ('A' against 'a'), so the flag is added only to keys
    // without one.
    if ((key.mods & PKF_SHIFT) && key.ch == 0) code |= KEY_SHIFT;
    return code;
}

// Copies the items, so the caller's array stays as it was until DialogRun::Finish. A negative
// count is taken as none. edits_ is sized from items_ and therefore has to be declared after it.
DialogModel::DialogModel(const FarDialogItem* items, int count, int width, int height)
    : items_(items, items + std::max(count, 0)), edits_(items_.size()), width_(width), height_(height) {
    Layout();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (IsEdit(static_cast<int>(i))) edits_[i].cursor = CharacterCount(DataOf(items_[i]));
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        // The first item that asks for the focus and can take it wins; a disabled one that asks is
        // passed over.
        if (items_[i].Focus && IsFocusable(i)) {
            SetFocus(i);
            break;
        }
    }
    if (focus_ < 0) {
        // No item asks for the focus: the first field to type into takes it,
        // else the first item that can.
        const std::vector<int> order = FocusOrder();
        const auto edit = std::find_if(order.begin(), order.end(), [&](int index) { return IsEdit(index); });
        if (edit != order.end()) SetFocus(*edit);
        else if (!order.empty()) SetFocus(order.front());
    }
}

bool DialogModel::IsEdit(int index) const { return IsEditType(items_[index].Type); }

// Accepts any index, so callers may pass -1 for "no item".
bool DialogModel::IsFocusable(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    const FarDialogItem& item = items_[index];
    if (HasFlag(item, DIF_DISABLE) || HasFlag(item, DIF_HIDDEN) || HasFlag(item, DIF_NOFOCUS)) return false;
    return IsEditType(item.Type) || item.Type == DI_CHECKBOX || item.Type == DI_RADIOBUTTON || item.Type == DI_BUTTON;
}

// The order of the items in the array is the order Tab goes through them.
std::vector<int> DialogModel::FocusOrder() const {
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        if (IsFocusable(i)) order.push_back(i);
    return order;
}

std::string DialogModel::HistoryName(int index) const {
    const FarDialogItem& item = items_[index];
    // A password never goes into a history.
    if (!IsEditType(item.Type) || item.Type == DI_PSWEDIT || !HasFlag(item, DIF_HISTORY) || !item.History) return {};
    return item.History;
}

// Entering a field puts the cursor at its end and selects the whole text if DIF_SELECTONENTRY is
// set and there is text. An item that cannot take the focus leaves it where it was.
void DialogModel::SetFocus(int index) {
    if (!IsFocusable(index)) return;
    focus_ = index;
    if (IsEdit(index)) {
        EditState& edit = edits_[index];
        edit.cursor = CharacterCount(DataOf(items_[index]));
        edit.selectAll = HasFlag(items_[index], DIF_SELECTONENTRY) && edit.cursor > 0;
    }
}

void DialogModel::ApplyLastHistory(const HistoryStore& history) {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        // Only an empty field is filled, so a text given by the caller wins over the history.
        if (!HasFlag(items_[i], DIF_USELASTHISTORY) || !EditText(i).empty()) continue;
        const std::string name = HistoryName(i);
        if (name.empty() || history.Entries(name).empty()) continue;
        SetEditText(i, history.Entries(name).front());
        // SetEditText dropped the selection; focusing the field again restores the one due on
        // entry.
        if (i == focus_) SetFocus(i);
    }
}

std::string DialogModel::EditText(int index) const { return DataOf(items_[index]); }

void DialogModel::SetEditText(int index, const std::string& text) {
    FarDialogItem& item = items_[index];
    // Clearing the whole array first leaves no remains of a longer text behind the new one and
    // guarantees the closing zero, as at most size - 1 bytes are copied.
    std::memset(item.Data, 0, sizeof item.Data);
    std::memcpy(item.Data, text.data(), std::min(text.size(), sizeof item.Data - 1));
    // The cursor lands at the end, which is why HandleEditKey works out its own position and sets
    // it after this call.
    edits_[index].cursor = CharacterCount(DataOf(item));
    edits_[index].selectAll = false;
}

bool DialogModel::SetText(int index, const std::string& text) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    if (IsEdit(index)) {
        SetEditText(index, text);
        return true;
    }
    FarDialogItem& item = items_[index];
    std::memset(item.Data, 0, sizeof item.Data);
    std::memcpy(item.Data, text.data(), std::min(text.size(), sizeof item.Data - 1));
    return true;
}

// Run this only after the texts have been copied to the caller, as Finish does; afterwards the
// fields are empty.
void DialogModel::WipePasswords() {
    for (FarDialogItem& item : items_)
        if (item.Type == DI_PSWEDIT) std::fill(std::begin(item.Data), std::end(item.Data), '\0');
}

// State 0 disables, a positive one enables and a negative one changes nothing and only asks. The
// answer is the state before the call.
bool DialogModel::Enable(int index, int state) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    FarDialogItem& item = items_[index];
    const bool wasEnabled = !HasFlag(item, DIF_DISABLE);
    if (state == 0) item.Flags |= DIF_DISABLE;
    else if (state > 0) item.Flags &= ~DWORD{DIF_DISABLE};
    // An item just disabled should not go on receiving keys, so the focus moves on if another item
    // can take it.
    if (index == focus_ && !IsFocusable(index)) MoveFocus(1);
    return wasEnabled;
}

// Works out the row, column and width of each item relative to the dialog's corner. Drawing and
// mouse clicks both use these places.
void DialogModel::Layout() {
    places_.assign(items_.size(), ItemPlace{});
    std::map<int, std::vector<int>> centredRows;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const FarDialogItem& item = items_[i];
        ItemPlace& place = places_[i];
        place.visible = !HasFlag(item, DIF_HIDDEN);
        place.row = item.Y1;
        place.column = item.X1;
        // X2 is the last cell and not the one after it: X1 = 5 and X2 = 14 make 10 cells. A field
        // is at least one cell wide, whatever its coordinates.
        if (IsEditType(item.Type)) place.width = std::max(1, item.X2 - item.X1 + 1);
        else if (item.Type == DI_SINGLEBOX || item.Type == DI_DOUBLEBOX) place.width = item.X2 - item.X1 + 1;
        else place.width = LabelWidth(item);
        // Separators span a box or the whole dialog, so they take no part in centring.
        const bool separator = item.Type == DI_TEXT && HasFlag(item, DIF_SEPARATOR | DIF_SEPARATOR2);
        if (HasFlag(item, DIF_CENTERGROUP) && !separator && place.visible) centredRows[item.Y1].push_back(i);
    }
    // Items of one row that all ask for centring are centred together.
    for (const auto& [row, members] : centredRows) {
        // Starts at -1 because the loop adds a gap after every member, one too many. Widths 6 and
        // 10 give -1 + 7 + 11 = 17; in a dialog 40 wide the first starts at (40 - 17) / 2 = 11 and
        // the second at 11 + 7 = 18.
        int total = -1;
        for (int index : members) total += places_[index].width + 1;
        int column = std::max(0, (width_ - total) / 2);
        for (int index : members) {
            places_[index].column = column;
            column += places_[index].width + 1;
        }
    }
}

int DialogModel::BoxContaining(int row) const {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const FarDialogItem& item = items_[i];
        // The row has to lie strictly inside, as the box's own top and bottom rows hold its
        // border. With nested boxes the first in the array is taken.
        if ((item.Type == DI_DOUBLEBOX || item.Type == DI_SINGLEBOX) && row > item.Y1 && row < item.Y2) return i;
    }
    return -1;
}

// A disabled default button is skipped, so Enter cannot press it; -1 means there is none.
int DialogModel::DefaultButton() const {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        if (items_[i].DefaultButton && !HasFlag(items_[i], DIF_DISABLE)) return i;
    return -1;
}

void DialogModel::MoveFocus(int step) {
    const std::vector<int> order = FocusOrder();
    if (order.empty()) return;
    auto at = std::find(order.begin(), order.end(), focus_);
    int position = at == order.end() ? 0 : static_cast<int>(at - order.begin());
    const int count = static_cast<int>(order.size());
    // The second modulo keeps a step back from going negative: with 3 items, -1 from position 0
    // gives (-1 + 3) % 3 = 2, the last one.
    position = ((position + step) % count + count) % count;
    SetFocus(order[position]);
}

void DialogModel::Toggle(int index) {
    FarDialogItem& item = items_[index];
    if (item.Type == DI_CHECKBOX) {
        item.Selected = item.Selected ? 0 : 1;
    } else if (item.Type == DI_RADIOBUTTON) {
        // The group: the radio buttons in a row of items, starting with DIF_GROUP.
        int first = index;
        while (first > 0 && !HasFlag(items_[first], DIF_GROUP) && items_[first - 1].Type == DI_RADIOBUTTON) --first;
        int last = index;
        while (last + 1 < static_cast<int>(items_.size()) && items_[last + 1].Type == DI_RADIOBUTTON &&
               !HasFlag(items_[last + 1], DIF_GROUP))
            ++last;
        // The walk stops at DIF_GROUP or at an item of another type. With radio buttons at 3 to 6
        // and the flag on 3 and 6, choosing 4 touches 3 to 5 and leaves the group of 6 alone. A
        // button already chosen stays chosen.
        for (int i = first; i <= last; ++i) items_[i].Selected = i == index ? 1 : 0;
    }
    Layout();
}

// The index comes from whoever sends the message, so it is checked before use, and false leaves
// the output untouched.
bool DialogModel::CopyItem(int index, FarDialogItem& item) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    item = items_[index];
    return true;
}

bool DialogModel::ReplaceItem(int index, const FarDialogItem& item) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    items_[index] = item;
    return true;
}

// Finds the item a hotkey acts on, or -1. Give the character in lower case, as HandleKey does.
int DialogModel::ItemOfHotkey(char32_t hotkey) const {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const FarDialogItem& item = items_[i];
        // With DIF_SHOWAMPERSAND an ampersand is plain text and marks no hotkey.
        if (HasFlag(item, DIF_SHOWAMPERSAND) || HasFlag(item, DIF_DISABLE) || HasFlag(item, DIF_HIDDEN)) continue;
        // The text of an edit field is the user's input, so an ampersand in it means nothing here.
        if (IsEditType(item.Type) || HotkeyOf(DataOf(item)) != hotkey) continue;
        if (item.Type == DI_TEXT || item.Type == DI_VTEXT) {
            // A label's hotkey goes to the item after it.
            for (int next = i + 1; next < static_cast<int>(items_.size()); ++next)
                if (IsFocusable(next)) return next;
            return -1;
        }
        if (IsFocusable(i)) return i;
    }
    return -1;
}

// Returns true when the key is used up, even if it changed nothing, and false when HandleKey
// should try its other meanings. Edits are made on a copy of the text and stored through
// SetEditText.
bool DialogModel::HandleEditKey(int index, const Key& key) {
    FarDialogItem& item = items_[index];
    EditState& edit = edits_[index];
    std::string text = DataOf(item);
    const int length = CharacterCount(text);
    const bool readOnly = HasFlag(item, DIF_READONLY);
    // A selection covers the whole text or nothing, so replacing it means starting from an empty
    // text at position 0.
    const auto replaceSelection = [&] {
        if (edit.selectAll) {
            text.clear();
            edit.cursor = 0;
            edit.selectAll = false;
        }
    };
    if (key.IsText()) {
        if (readOnly) return true;
        replaceSelection();
        std::string typed;
        AppendUtf8(typed, key.ch);
        // The limit counts bytes and keeps one for the closing zero. A character that does not fit
        // is dropped whole, never split.
        if (text.size() + typed.size() > sizeof item.Data - 1) return true;
        text.insert(ByteOffsetOfCharacter(text, edit.cursor), typed);
        // Taken before SetEditText moves the cursor to the end: typing x at 2 in "abcd" gives
        // "abxcd" with the cursor at 3.
        const int cursor = edit.cursor + 1;
        SetEditText(index, text);
        edit.cursor = cursor;
        return true;
    }
    if (key.Is(VK_BACK)) {
        if (readOnly) return true;
        if (edit.selectAll) {
            replaceSelection();
            SetEditText(index, text);
            edit.cursor = 0;
            return true;
        }
        if (edit.cursor == 0) return true;
        // Cursor positions count characters while erase needs bytes: Backspace after a lone "é" in
        // UTF-8 removes bytes 0 to 2.
        const std::size_t from = ByteOffsetOfCharacter(text, edit.cursor - 1);
        const std::size_t to = ByteOffsetOfCharacter(text, edit.cursor);
        text.erase(from, to - from);
        const int cursor = edit.cursor - 1;
        SetEditText(index, text);
        edit.cursor = cursor;
        return true;
    }
    if (key.Is(VK_DELETE)) {
        if (readOnly) return true;
        if (edit.selectAll) {
            replaceSelection();
            SetEditText(index, text);
            return true;
        }
        // Nothing lies to the right of the cursor at the end of the text.
        if (edit.cursor >= length) return true;
        const std::size_t from = ByteOffsetOfCharacter(text, edit.cursor);
        const std::size_t to = ByteOffsetOfCharacter(text, edit.cursor + 1);
        text.erase(from, to - from);
        const int cursor = edit.cursor;
        SetEditText(index, text);
        edit.cursor = cursor;
        return true;
    }
    if (key.Is('Y', PKF_CONTROL)) {
        // In a read-only field Ctrl+Y keeps the text and only moves the cursor to the start.
        if (!readOnly) SetEditText(index, {});
        edit.cursor = 0;
        return true;
    }
    if (key.Is(VK_LEFT)) edit.cursor = std::max(0, edit.cursor - 1);
    else if (key.Is(VK_RIGHT)) edit.cursor = std::min(length, edit.cursor + 1);
    else if (key.Is(VK_HOME)) edit.cursor = 0;
    else if (key.Is(VK_END)) edit.cursor = length;
    else return false;
    // Moving the cursor drops the selection, so the next typed character is inserted instead of
    // replacing the text.
    edit.selectAll = false;
    return true;
}

// Takes a position relative to the dialog's corner and gives the item under it the focus.
// closeIndex is set only when the answer is Close.
DialogModel::Action DialogModel::HandleClick(int row, int column, int& closeIndex) {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const ItemPlace& place = places_[static_cast<std::size_t>(i)];
        if (!place.visible || !IsFocusable(i) || place.row != row || column < place.column ||
            column >= place.column + place.width)
            continue;
        SetFocus(i);
        if (IsEdit(i)) return Action::None;
        // A click acts as the space bar on the item just focused: it toggles a check box or radio
        // button and presses a button.
        return HandleKey(Key{VK_SPACE, 0, U' '}, closeIndex);
    }
    return Action::None;
}

// The order of the tests matters: closing keys come first, then moves between items, then the edit
// field, and hotkeys last. closeIndex has a meaning only when Close is returned.
DialogModel::Action DialogModel::HandleKey(const Key& key, int& closeIndex) {
    if (key.Is(VK_ESCAPE) || key.Is(VK_F10)) {
        // -1 stands for cancelled; Finish then adds nothing to the histories.
        closeIndex = -1;
        return Action::Close;
    }
    const bool inEdit = focus_ >= 0 && IsEdit(focus_);
    if (key.Is(VK_RETURN) || key.Is(VK_RETURN, PKF_CONTROL)) {
        // Enter on a button presses that button. Elsewhere it presses the default button, or
        // reports the focused item if there is none.
        if (focus_ >= 0 && items_[focus_].Type == DI_BUTTON) closeIndex = focus_;
        else closeIndex = DefaultButton() >= 0 ? DefaultButton() : focus_;
        return Action::Close;
    }
    if (inEdit && (key.Is(VK_DOWN, PKF_CONTROL) || key.Is(VK_DOWN, PKF_ALT)) && !HistoryName(focus_).empty())
        return Action::OpenHistory;
    if (key.Is(VK_TAB) || key.Is(VK_DOWN)) {
        MoveFocus(1);
        return Action::None;
    }
    if (key.Is(VK_TAB, PKF_SHIFT) || key.Is(VK_UP)) {
        MoveFocus(-1);
        return Action::None;
    }
    // The field comes before the tests below, so that Left, Right and the space bar act on its
    // text and not on the focus.
    if (inEdit && HandleEditKey(focus_, key)) return Action::None;
    if (!inEdit && (key.Is(VK_LEFT) || key.Is(VK_RIGHT))) {
        MoveFocus(key.Is(VK_LEFT) ? -1 : 1);
        return Action::None;
    }
    if (key.Is(VK_SPACE) && focus_ >= 0) {
        const int type = items_[focus_].Type;
        if (type == DI_CHECKBOX || type == DI_RADIOBUTTON) Toggle(focus_);
        else if (type == DI_BUTTON) {
            closeIndex = focus_;
            return Action::Close;
        }
        return Action::None;
    }
    // Inside an edit field a plain letter is text, so hotkeys need Alt there; elsewhere the letter
    // alone is enough.
    const bool altLetter = key.mods == PKF_ALT && key.vk != 0;
    if (altLetter || (!inEdit && key.IsText())) {
        // An Alt chord is matched by its key number, a plain key by its character.
        const char32_t wanted = altLetter ? LowerCharacter(static_cast<char32_t>(key.vk)) : LowerCharacter(key.ch);
        const int target = ItemOfHotkey(wanted);
        if (target < 0) return Action::None;
        SetFocus(target);
        const int type = items_[target].Type;
        // Besides taking the focus, a check box or radio button is toggled at once and a button
        // closes the dialog; an edit field is only entered.
        if (type == DI_CHECKBOX || type == DI_RADIOBUTTON) Toggle(target);
        if (type == DI_BUTTON) {
            closeIndex = target;
            return Action::Close;
        }
    }
    return Action::None;
}

// Item coordinates count from the dialog's corner, which top and left place on the screen. The
// focused item also sets the grid's cursor.
void DialogModel::DrawItem(Grid& grid, int index, int top, int left) const {
    const FarDialogItem& item = items_[index];
    const ItemPlace& place = places_[index];
    if (!place.visible) return;
    const bool disabled = HasFlag(item, DIF_DISABLE);
    const bool focused = index == focus_;
    const Color text = disabled ? Color::DialogDisabled : Color::DialogText;
    const Color hot = disabled ? Color::DialogDisabled : Color::DialogHotkey;
    const int row = top + place.row;
    const int column = left + place.column;
    const std::string data = DataOf(item);
    switch (item.Type) {
        case DI_SINGLEBOX:
        case DI_DOUBLEBOX: {
            grid.Box(top + item.Y1, left + item.X1, item.Y2 - item.Y1 + 1, item.X2 - item.X1 + 1, Color::DialogBox,
                     item.Type == DI_DOUBLEBOX);
            if (!data.empty()) {
                const std::string title = " " + data + " ";
                // The title must leave the corners free: X1 = 3 and X2 = 22 allow 22 - 3 - 1 = 18
                // cells. A title of 8 cells then starts at 3 + (20 - 8) / 2 = 9.
                const int width = std::min(TextWidth(title), std::max(0, item.X2 - item.X1 - 1));
                grid.Text(top + item.Y1, left + item.X1 + (item.X2 - item.X1 + 1 - width) / 2, title, Color::DialogBox,
                          width);
            }
            return;
        }
        case DI_TEXT: {
            if (HasFlag(item, DIF_SEPARATOR | DIF_SEPARATOR2)) {
                // Inside a box the line runs from border to border; without one it crosses the
                // whole dialog.
                const int box = BoxContaining(item.Y1);
                const int from = box >= 0 ? items_[box].X1 : 0;
                const int to = box >= 0 ? items_[box].X2 : width_ - 1;
                grid.HorizontalLine(row, left + from, to - from + 1, Color::DialogBox,
                                    box >= 0 && items_[box].Type == DI_DOUBLEBOX, box >= 0);
                if (!data.empty()) {
                    const std::string label = " " + data + " ";
                    const int width = TextWidth(label);
                    grid.Text(row, left + from + (to - from + 1 - width) / 2, label, text, width);
                }
                return;
            }
            if (HasFlag(item, DIF_SHOWAMPERSAND)) grid.Text(row, column, data, text);
            else grid.HotkeyText(row, column, data, text, hot);
            return;
        }
        case DI_VTEXT: {
            std::size_t at = 0;
            // One character goes on each row; NextCharacter moves the offset on, which ends the
            // loop.
            for (int r = 0; at < data.size(); ++r) grid.Put(row + r, column, NextCharacter(data, at), text);
            return;
        }
        case DI_CHECKBOX:
        case DI_RADIOBUTTON:
        case DI_BUTTON: {
            const Color color = focused ? Color::DialogFocus : text;
            const std::string label = LabelOf(item);
            if (HasFlag(item, DIF_SHOWAMPERSAND)) grid.Text(row, column, label, color);
            else grid.HotkeyText(row, column, label, color, focused ? Color::DialogFocus : hot);
            if (focused) {
                grid.cursorRow = row;
                // The cursor sits on the mark between a check box's brackets, or on the first
                // letter of a bracketed button's caption.
                grid.cursorColumn = column + (item.Type == DI_BUTTON ? 2 : 1);
            }
            return;
        }
        default: break;
    }
    if (!IsEditType(item.Type)) return;
    const EditState& edit = edits_[index];
    std::string shown = data;
    // One star per character and not per byte, so the cursor position still fits the text shown.
    if (item.Type == DI_PSWEDIT) shown.assign(static_cast<std::size_t>(CharacterCount(data)), '*');
    // A text wider than the field is scrolled: view.first is where the visible part starts, and
    // view.cursorColumn is the cursor's cell within the field.
    const FieldView view = ScrollToCursor(shown, edit.cursor, place.width);
    const std::string_view visible = std::string_view(shown).substr(view.first);
    const Color color = edit.selectAll && focused ? Color::DialogEditSelected : Color::DialogEdit;
    // The blank rest of the field keeps the normal colour, so a selection shows only behind the
    // text.
    grid.Fill(row, column, 1, place.width, U' ', Color::DialogEdit);
    grid.Text(row, column, visible, disabled ? Color::DialogDisabled : color, place.width);
    // The arrow stands one cell to the right of the field, outside its width.
    if (HasFlag(item, DIF_HISTORY) && item.History) grid.Put(row, column + place.width, U'↓', Color::DialogText);
    if (focused) {
        grid.cursorRow = row;
        grid.cursorColumn = column + view.cursorColumn;
    }
}

void DialogModel::Draw(Grid& grid, int top, int left) const {
    grid.Fill(top, left, height_, width_, U' ', Color::DialogText);
    // Hides the cursor left over from layers below; the focused item, if there is one, sets it
    // again.
    grid.cursorRow = -1;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) DrawItem(grid, i, top, left);
}

// --- The running dialog ----------------------------------------------------------

std::mutex DialogRun::registryLock_;
// The dialogs alive now, added and removed by constructor and destructor under registryLock_, as
// other threads may look at the list.
std::vector<DialogRun*> DialogRun::registry_;

namespace {

// A negative x1 asks for centring, and x2 is then the width itself. Otherwise both are inclusive
// positions: 5 and 64 make 60 cells. DialogHeight reads y1 and y2 the same way.
int DialogWidth(const DialogRequest& request) { return request.x1 < 0 ? request.x2 : request.x2 - request.x1 + 1; }

int DialogHeight(const DialogRequest& request) { return request.y1 < 0 ? request.y2 : request.y2 - request.y1 + 1; }

}  // namespace

// Remembers the creating thread, against which Send checks its callers, so Run belongs on that
// thread too. The dialog is registered last, when its model is ready.
DialogRun::DialogRun(Console& console, HistoryStore& history, const DialogRequest& request)
    : console_(console),
      history_(history),
      request_(request),
      model_(request.items, request.count, std::max(1, DialogWidth(request)), std::max(1, DialogHeight(request))),
      thread_(std::this_thread::get_id()) {
    model_.ApplyLastHistory(history_);
    std::lock_guard lock(registryLock_);
    registry_.push_back(this);
}

DialogRun::~DialogRun() {
    std::lock_guard lock(registryLock_);
    std::erase(registry_, this);
}

// Without a procedure the default answers apply, so callers need no check of their own.
far::intptr DialogRun::CallProcedure(int message, int param1, far::intptr param2) {
    if (!request_.procedure) return DefaultDialogAnswer(message);
    return request_.procedure(Handle(), message, param1, param2);
}

far::intptr DialogRun::Send(int message, int param1, far::intptr param2) {
    if (std::this_thread::get_id() != thread_) {
        // The model may be used only by the dialog's own thread, so a close is the one message
        // taken from another; it is queued under the lock.
        if (message != DM_CLOSE) return 0;
        {
            std::lock_guard lock(queueLock_);
            queuedCloses_.push_back(param1);
        }
        // Ends the wait in Read, so that the loop finds the queued close.
        console_.Wake();
        return 1;
    }
    switch (message) {
        case DM_CLOSE:
            // Only noted here: Run asks DN_CLOSE later, so a procedure that sends DM_CLOSE is not
            // called again from within its own call.
            closeRequested_ = true;
            closeRequestIndex_ = param1;
            return 1;
        case DM_ENABLE: {
            // param2 carries the state, and a negative one just asks whether the item is enabled.
            const bool before = model_.Enable(param1, static_cast<int>(param2));
            return before ? 1 : 0;
        }
        case DM_GETDLGITEM: {
            auto* item = reinterpret_cast<FarDialogItem*>(param2);
            return item && model_.CopyItem(param1, *item) ? 1 : 0;
        }
        case DM_SETDLGITEM: {
            const auto* item = reinterpret_cast<const FarDialogItem*>(param2);
            if (!item || !model_.ReplaceItem(param1, *item)) return 0;
            // The wake-up sends the loop round once more, which redraws the dialog with the new
            // item.
            console_.Wake();
            return 1;
        }
        case DM_SETTEXTPTR: {
            const char* text = reinterpret_cast<const char*>(param2);
            return model_.SetText(param1, text ? text : "") ? 1 : 0;
        }
        case DM_ADDHISTORY: {
            const char* text = reinterpret_cast<const char*>(param2);
            const std::string name = model_.HistoryName(param1);
            // HistoryName is empty for password fields, so their text cannot be stored this way
            // either.
            if (name.empty() || !text || !*text) return 0;
            history_.Add(name, text);
            return 1;
        }
        default: return 0;
    }
}

std::optional<int> DialogRun::TakeQueuedClose() {
    if (closeRequested_) {
        // Cleared before the procedure is asked, so a refused close is not tried for ever. The
        // flag needs no lock, as only the dialog's own thread sets and reads it.
        closeRequested_ = false;
        return closeRequestIndex_;
    }
    std::lock_guard lock(queueLock_);
    if (queuedCloses_.empty()) return std::nullopt;
    const int index = queuedCloses_.front();
    queuedCloses_.pop_front();
    return index;
}

bool DialogRun::TryClose(int index) {
    // A 0 from the procedure keeps the dialog open, for instance when it finds the input unusable.
    if (CallProcedure(DN_CLOSE, index, 0) == 0) return false;
    Finish(index);
    return true;
}

// Copies the texts of edit fields and the states of check boxes and radio buttons to the caller's
// items; the other items are not written back.
void DialogRun::Finish(int index) {
    const std::vector<FarDialogItem>& items = model_.Items();
    for (int i = 0; i < request_.count; ++i) {
        FarDialogItem& target = request_.items[i];
        if (model_.IsEdit(i)) std::memcpy(target.Data, items[i].Data, sizeof target.Data);
        if (target.Type == DI_CHECKBOX || target.Type == DI_RADIOBUTTON) target.Selected = items[i].Selected;
        // A cancelled dialog still returns its fields but leaves the histories alone.
        if (index >= 0) {
            const std::string name = model_.HistoryName(i);
            if (!name.empty()) history_.Add(name, model_.EditText(i));
        }
    }
    // Comes after the loop, which still needs the passwords for the caller's items.
    model_.WipePasswords();
    // Setting the result is what ends the loop in Run.
    result_ = index;
}

void DialogRun::OpenHistory() {
    const int focus = model_.Focus();
    const std::vector<std::string>& entries = history_.Entries(model_.HistoryName(focus));
    if (entries.empty()) return;
    MenuSpec menuSpec;
    menuSpec.title = "History";
    menuSpec.wrap = true;
    // Entries are texts once typed, so an ampersand in them is shown and marks no hotkey.
    menuSpec.showAmpersand = true;
    // Added in the order of the history, so the chosen index also finds the text in entries.
    for (const std::string& entry : entries) menuSpec.entries.push_back(MenuEntry{entry});
    const MenuResult chosen = RunMenu(console_, std::move(menuSpec));
    if (chosen.index < 0) return;
    const std::string before = model_.EditText(focus);
    model_.SetEditText(focus, entries[static_cast<std::size_t>(chosen.index)]);
    NotifyEditChange(focus, before);
}

void DialogRun::NotifyEditChange(int index, const std::string& before) {
    // Comparing texts keeps keys that only move the cursor from sending DN_EDITCHANGE.
    if (index >= 0 && model_.IsEdit(index) && model_.EditText(index) != before) CallProcedure(DN_EDITCHANGE, index, 0);
}

void DialogRun::Draw(Grid& grid) {
    const int width = model_.Width(), height = model_.Height();
    const bool fits = width <= grid.Columns() && height <= grid.Rows();
    // A dialog 60 wide on 80 columns starts at column (80 - 60) / 2 = 10.
    int left = request_.x1 >= 0 ? request_.x1 : (grid.Columns() - width) / 2;
    int top = request_.y1 >= 0 ? request_.y1 : (grid.Rows() - height) / 2;
    // A dialog larger than the screen starts in the corner, so that its top left part is visible.
    if (!fits) left = top = 0;
    // Kept for Run, which subtracts these to turn a mouse position into one within the dialog.
    shownTop_ = std::max(0, top);
    shownLeft_ = std::max(0, left);
    model_.Draw(grid, shownTop_, shownLeft_);
    if (!fits) {
        const std::string note =
            " Screen too small: this dialog needs " + std::to_string(width) + "x" + std::to_string(height) + " ";
        grid.TextPadded(grid.Rows() - 1, 0, note, Color::WarningText, grid.Columns());
    }
}

int DialogRun::Run() {
    // The layer is shown before DN_INITDIALOG, so a window the procedure opens there is drawn
    // above this one.
    LayerScope scope(console_, *this);
    CallProcedure(DN_INITDIALOG, 0, request_.param);
    using Clock = std::chrono::steady_clock;
    auto lastIdle = Clock::now();
    while (!result_) {
        // Requests to close go before keys and idle messages. After a refusal the loop looks for
        // the next request at once.
        if (const std::optional<int> queued = TakeQueuedClose()) {
            if (TryClose(*queued)) break;
            continue;
        }
        // A procedure hears DN_ENTERIDLE at least every kIdleInterval while
        // the dialog waits, even while keys keep arriving.
        const auto sinceIdle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastIdle);
        if (request_.procedure && sinceIdle >= kIdleInterval) {
            lastIdle = Clock::now();
            CallProcedure(DN_ENTERIDLE, 0, 0);
            continue;
        }
        console_.Redraw();
        // Waits for the rest of the interval: 30 ms after the last idle message it is 70 ms. The
        // test above keeps the difference above zero; without a procedure the wait has no limit.
        const int timeout = request_.procedure ? static_cast<int>((kIdleInterval - sinceIdle).count()) : -1;
        const InputEvent event = console_.Read(timeout);
        // Nothing to handle here: the next round takes queued closes, sends the idle message if it
        // is due and redraws.
        if (event.kind == InputEvent::Kind::Wake || event.kind == InputEvent::Kind::Timeout) continue;
        if (event.kind == InputEvent::Kind::Closed) {
            // No keyboard any more: the dialog ends as if cancelled.
            CallProcedure(DN_CLOSE, -1, 0);
            // The procedure's answer is not asked for here, since a dialog kept open could never
            // receive another key.
            Finish(-1);
            break;
        }
        int closeIndex = -1;
        // Mouse events go straight to the model and are not announced as DN_KEY.
        if (event.key.IsMouse()) {
            if (event.key.IsPress(MouseButton::Left) &&
                model_.HandleClick(event.key.row - shownTop_, event.key.column - shownLeft_, closeIndex) ==
                    DialogModel::Action::Close)
                TryClose(closeIndex);
            continue;
        }
        if (request_.procedure &&
            CallProcedure(DN_KEY, model_.Focus(), static_cast<far::intptr>(HostKeyCode(event.key))) != 0)
            continue;
        // Read after the procedure ran, as it may have changed the text or the focus, and before
        // HandleKey, as Tab moves the focus away from the field to compare.
        const int focus = model_.Focus();
        const std::string before = focus >= 0 && model_.IsEdit(focus) ? model_.EditText(focus) : std::string();
        const DialogModel::Action action = model_.HandleKey(event.key, closeIndex);
        // Sent before the action is carried out, so the procedure hears of a change before it is
        // asked about closing.
        NotifyEditChange(focus, before);
        switch (action) {
            case DialogModel::Action::Close: TryClose(closeIndex); break;
            case DialogModel::Action::OpenHistory: OpenHistory(); break;
            case DialogModel::Action::None: break;
        }
    }
    // Every way out of the loop has passed through Finish, so the result is set.
    return *result_;
}

}  // namespace quibel::console
