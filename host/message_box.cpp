/*
 * Builds message boxes from a plugin's flags and items or from the host's own texts, and waits for
 * a button. MessageFromItems sorts the items into title, lines and buttons. MessageWindow then
 * wraps the lines, centres the box and notes where each button was drawn, which HandleKey needs to
 * recognise clicks. RunMessage draws once before reading any key, so those places exist by the
 * time input arrives.
 */
#include "host/message_box.hpp"
#include "host/text_width.hpp"

#include <algorithm>

namespace quibel::console {

namespace {

// Gives one line more than there are line feeds, so "a\n" yields "a" and an empty line, and an
// empty text yields one empty line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// An empty list means the flags name no ready-made set, which tells MessageFromItems to take the
// buttons from the items.
std::vector<std::string> ButtonsOfFlags(far::DWORD flags) {
    switch (flags & far::FMSG_MB_MASK) {
        case far::FMSG_MB_OK: return {"OK"};
        case far::FMSG_MB_OKCANCEL: return {"OK", "Cancel"};
        case far::FMSG_MB_ABORTRETRYIGNORE: return {"&Abort", "&Retry", "&Ignore"};
        case far::FMSG_MB_YESNO: return {"&Yes", "&No"};
        case far::FMSG_MB_YESNOCANCEL: return {"&Yes", "&No", "Cancel"};
        case far::FMSG_MB_RETRYCANCEL: return {"&Retry", "Cancel"};
        default: return {};
    }
}

// Both forms add four columns, so the buttons keep their places when the focus moves.
std::string ButtonLabel(const std::string& text, bool focused) {
    return focused ? "[ " + text + " ]" : "  " + text + "  ";
}

}  // namespace

// The first text is the title, the last buttonsNumber texts are the buttons and those between are
// the lines. Without a ready-made set, "Delete", "Sure?", "Yes", "No" with buttonsNumber 2 gives
// the title Delete, one line and two buttons. With a ready-made set buttonsNumber is not used and
// all texts after the title are lines.
MessageSpec MessageFromItems(far::DWORD flags, const char* const* items, int itemsNumber, int buttonsNumber) {
    MessageSpec messageSpec;
    messageSpec.warning = (flags & far::FMSG_WARNING) != 0;
    messageSpec.leftAlign = (flags & far::FMSG_LEFTALIGN) != 0;
    std::vector<std::string> texts;
    if (flags & far::FMSG_ALLINONE) {
        // Items is the one text itself, its lines split at '\n'.
        const char* text = reinterpret_cast<const char*>(items);
        if (text) texts = SplitLines(text);
        while (texts.size() > 1 && texts.back().empty()) texts.pop_back();
    } else {
        for (int i = 0; items && i < itemsNumber; ++i) texts.emplace_back(items[i] ? items[i] : "");
    }
    std::vector<std::string> buttons = ButtonsOfFlags(flags);
    const bool buttonsFromFlags = !buttons.empty();
    if (!buttonsFromFlags) {
        // At least one text is kept for the title: 2 texts and a buttonsNumber of 5 give one
        // button. The inner max keeps the upper bound from falling below 0 when there are no
        // texts, as std::clamp requires.
        const int count = std::clamp(buttonsNumber, 0, std::max(0, static_cast<int>(texts.size()) - 1));
        // The buttons are copied before the resize drops them from texts.
        buttons.assign(texts.end() - count, texts.end());
        texts.resize(texts.size() - static_cast<std::size_t>(count));
    }
    if (!texts.empty()) {
        messageSpec.title = texts.front();
        messageSpec.lines.assign(texts.begin() + 1, texts.end());
    }
    messageSpec.buttons = std::move(buttons);
    return messageSpec;
}

MessageWindow::MessageWindow(MessageSpec messageSpec) : spec_(std::move(messageSpec)) {}

MessageWindow::Outcome MessageWindow::HandleKey(const Key& key) {
    const int count = static_cast<int>(spec_.buttons.size());
    // Comes before the test for no buttons, so a box without any can still be cancelled.
    if (key.Is(far::VK_ESCAPE) || key.Is(far::VK_F10)) {
        chosen_ = -1;
        return Outcome::Cancelled;
    }
    if (count == 0) return Outcome::None;
    if (key.IsPress(MouseButton::Left)) {
        for (int i = 0; i < static_cast<int>(buttonPlaces_.size()); ++i) {
            const ButtonPlace& place = buttonPlaces_[static_cast<std::size_t>(i)];
            // The places are those of the last Draw, in button order, so the index found is the
            // button's own. The blank column between two buttons belongs to neither.
            if (key.row == place.row && key.column >= place.column && key.column < place.column + place.width) {
                chosen_ = i;
                return Outcome::Chosen;
            }
        }
        return Outcome::None;
    }
    if (key.Is(far::VK_RETURN) || key.Is(far::VK_SPACE)) {
        chosen_ = focus_;
        return Outcome::Chosen;
    }
    // The focus goes round at both ends. Going back adds count - 1 so as not to go below 0: with 3
    // buttons, from 0 it is (0 + 3 - 1) % 3 = 2.
    if (key.Is(far::VK_RIGHT) || key.Is(far::VK_TAB) || key.Is(far::VK_DOWN)) focus_ = (focus_ + 1) % count;
    else if (key.Is(far::VK_LEFT) || key.Is(far::VK_TAB, far::PKF_SHIFT) || key.Is(far::VK_UP))
        focus_ = (focus_ + count - 1) % count;
    else if (key.ch != 0 || key.mods == far::PKF_ALT) {
        const char32_t wanted = key.ch != 0 ? LowerCharacter(key.ch) : LowerCharacter(static_cast<char32_t>(key.vk));
        for (int i = 0; i < count; ++i) {
            if (HotkeyOf(spec_.buttons[i]) == wanted) {
                chosen_ = i;
                return Outcome::Chosen;
            }
        }
    }
    return Outcome::None;
}

// Breaks by width alone, not at spaces: 25 single-width characters at width 10 become lines of 10,
// 10 and 5. An empty line fits any width and so keeps its row.
std::vector<std::string> MessageWindow::WrappedLines(int width) const {
    std::vector<std::string> out;
    for (const std::string& line : spec_.lines) {
        if (TextWidth(line) <= width) {
            out.push_back(line);
            continue;
        }
        std::string_view rest = line;
        while (!rest.empty()) {
            // At least one character a line, however narrow the box.
            const std::size_t cut = std::max(BytesFitting(rest, width), ByteOffsetOfCharacter(rest, 1));
            out.emplace_back(rest.substr(0, cut));
            rest.remove_prefix(cut);
        }
    }
    return out;
}

void MessageWindow::Draw(Grid& grid) {
    const Color text = spec_.warning ? Color::WarningText : Color::DialogText;
    const Color box = spec_.warning ? Color::WarningBox : Color::DialogBox;
    const Color focus = spec_.warning ? Color::WarningFocus : Color::DialogFocus;
    int buttonsWidth = 0;
    // Each button takes its text, the four columns of its label and one blank after it: "&Yes" and
    // "&No" need 8 + 7 = 15.
    for (const std::string& button : spec_.buttons) buttonsWidth += TextWidth(WithoutHotkeyMarker(button)) + 5;
    int contentWidth = std::max(TextWidth(spec_.title) + 2, buttonsWidth);
    for (const std::string& line : spec_.lines) contentWidth = std::max(contentWidth, TextWidth(line));
    // The 10 columns left out are five on each side: three outside the box, its border and one
    // blank. On 80 columns the content is at most 70 wide.
    contentWidth = std::max(1, std::min(contentWidth, grid.Columns() - 10));
    const std::vector<std::string> lines = WrappedLines(contentWidth);
    // Four rows go to the border and the margin above and below, and one more to the buttons if
    // there are any. On 24 rows that leaves 19 lines with buttons and 20 without; further lines
    // are not drawn.
    const int visibleLines =
        std::max(0, std::min(static_cast<int>(lines.size()), grid.Rows() - 4 - (spec_.buttons.empty() ? 0 : 1)));
    const int width = contentWidth + 10;
    const int height = visibleLines + 4 + (spec_.buttons.empty() ? 0 : 1);
    const int left = std::max(0, (grid.Columns() - width) / 2);
    const int top = std::max(0, (grid.Rows() - height) / 2);
    grid.Fill(top, left, height, width, U' ', text);
    grid.Box(top + 1, left + 3, height - 2, width - 6, box, true);
    if (!spec_.title.empty()) {
        const std::string title = " " + spec_.title + " ";
        const int w = std::min(TextWidth(title), width - 8);
        grid.Text(top + 1, left + (width - w) / 2, title, box, w);
    }
    for (int i = 0; i < visibleLines; ++i) {
        const int w = TextWidth(lines[i]);
        const int x = spec_.leftAlign ? left + 5 : left + 5 + (contentWidth - w) / 2;
        grid.Text(top + 2 + i, x, lines[i], text, contentWidth);
    }
    if (spec_.buttons.empty()) return;
    int x = left + 5 + (contentWidth - buttonsWidth) / 2;
    const int y = top + 2 + visibleLines;
    // Draw runs again after keys, so the old places must go or the indexes would no longer match
    // the buttons.
    buttonPlaces_.clear();
    for (int i = 0; i < static_cast<int>(spec_.buttons.size()); ++i) {
        const bool focused = i == focus_;
        const std::string label = ButtonLabel(spec_.buttons[i], focused);
        const int drawn = grid.HotkeyText(y, x, label, focused ? focus : text, focused ? focus : Color::DialogHotkey);
        // The width that was really drawn serves both as the clickable width and to place the next
        // button.
        buttonPlaces_.push_back({y, x, drawn});
        x += drawn + 1;
    }
}

// The buttons are checked before messageSpec is moved into the window, as it cannot be relied on
// afterwards. Closed input gives -1, the same as Esc.
int RunMessage(Console& console, MessageSpec messageSpec) {
    const bool hasButtons = !messageSpec.buttons.empty();
    MessageWindow window(std::move(messageSpec));
    LayerScope scope(console, window);
    console.Redraw();
    // A box without buttons stays on the screen until the next redraw.
    if (!hasButtons) return -1;
    while (true) {
        const InputEvent event = console.Read();
        if (event.kind == InputEvent::Kind::Closed) return -1;
        if (event.kind != InputEvent::Kind::Key) continue;
        if (window.HandleKey(event.key) != MessageWindow::Outcome::None) return window.Chosen();
        // Shows the focus where a key that did not end the box has moved it.
        console.Redraw();
    }
}

void ShowError(Console& console, const std::string& title, const std::vector<std::string>& lines) {
    // The values follow the field order of MessageSpec: a warning box with centred lines. The
    // result is dropped, since OK and Esc mean the same here.
    RunMessage(console, MessageSpec{title, lines, {"OK"}, true, false});
}

}  // namespace quibel::console
