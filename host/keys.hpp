// Keys as the host interface names them: a Windows virtual-key code, the
// modifier flags of ProcessKey, and the character typed. One table turns the
// terminal's bytes into them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/host_api.hpp"

namespace quibel::console {

// What the mouse did, as the terminal's SGR mouse mode reports it.
enum class MouseAction : std::uint8_t { None, Press, Release, WheelUp, WheelDown };
enum class MouseButton : std::uint8_t { Left, Middle, Right };

struct Key {
    int vk = 0;         // VK_* code; 'A'..'Z' and '0'..'9' for letters and digits
    unsigned mods = 0;  // far::PKF_CONTROL | PKF_ALT | PKF_SHIFT
    char32_t ch = 0;    // the character it types, 0 for none (also with Ctrl or Alt)
    // A mouse report has no key code: vk and ch are 0.
    MouseAction mouse = MouseAction::None;
    MouseButton button = MouseButton::Left;
    int row = 0, column = 0;  // 0-based screen cell

    bool operator==(const Key&) const = default;
    bool IsMouse() const { return mouse != MouseAction::None; }
    bool IsWheel() const { return mouse == MouseAction::WheelUp || mouse == MouseAction::WheelDown; }
    bool IsPress(MouseButton which) const { return mouse == MouseAction::Press && button == which; }
    bool Is(int code, unsigned modifiers = 0) const { return vk == code && mods == modifiers; }
    // A character to insert into a text: typed without Ctrl or Alt.
    bool IsText() const { return ch >= 0x20 && (mods & (far::PKF_CONTROL | far::PKF_ALT)) == 0; }
};

// Virtual-key codes of the punctuation keys (US layout), as ProcessKey gets them.
enum : int {
    VK_OEM_1 = 0xBA,       // ; :
    VK_OEM_PLUS = 0xBB,    // = +
    VK_OEM_COMMA = 0xBC,   // , <
    VK_OEM_MINUS = 0xBD,   // - _
    VK_OEM_PERIOD = 0xBE,  // . >
    VK_OEM_2 = 0xBF,       // / ?
    VK_OEM_3 = 0xC0,       // ` ~
    VK_OEM_4 = 0xDB,       // [ {
    VK_OEM_5 = 0xDC,       // \ |
    VK_OEM_6 = 0xDD,       // ] }
    VK_OEM_7 = 0xDE,       // ' "
};

// The key that types ch (with Shift where the US layout needs it).
Key KeyForCharacter(char32_t ch);

// A key of a posted key sequence (the host's own key codes: a character, or
// 0x10000 + a virtual-key code, plus KEY_CTRL / KEY_ALT / KEY_SHIFT).
Key KeyFromHostCode(far::DWORD code);

// The SGR mouse report "CSI < b;x;y M" (press) or "... m" (release): its
// parameters after the '<' and its final character.
std::optional<Key> MouseKey(std::string_view parameters, char final);

// The keys a wheel step stands for where only the keys scroll: three lines.
std::vector<Key> WheelAsKeys(const Key& wheel);

// The width of one label of a key bar that spreads count labels over columns.
int KeyBarSlotWidth(int columns, int count);
// The function key a left press on such a key bar (on barRow) stands for.
std::optional<Key> KeyBarPress(const Key& mouse, int barRow, int columns, int count);

// Name of a key for the help text and the tests, e.g. "Ctrl+Enter", "F11", "a";
// mouse reports as "Press Left 3,10" (row, column).
std::string KeyName(const Key& key);

// The prefix of the chord fallbacks: Ctrl+X, then a key.
inline constexpr char kChordPrefixByte = 0x18;

// Turns terminal input into keys. Understands SGR mouse reports, the xterm and VT sequences with
// their modifier parameter, modifyOtherKeys (CSI 27;m;k~), the CSI k;m u form,
// Alt as an ESC prefix, UTF-8 text, and the chord fallbacks that any terminal
// can send:
//   Ctrl+J          Ctrl+Enter
//   Ctrl+X Enter    Ctrl+Enter
//   Ctrl+X Esc      Shift+Esc
//   Ctrl+X 0..9     Ctrl+0..Ctrl+9
//   Ctrl+X F1..F12  Shift+F1..Shift+F12
//   Ctrl+X Tab      Shift+Tab
//   Ctrl+X Ctrl+X   Ctrl+X (a modified-key report of Ctrl+X is Ctrl+X at once)
//   Alt+1..Alt+0    F1..F10, Alt+- F11, Alt+= F12 (also Esc, then the key)
class KeyDecoder {
public:
    // Keys completed by these bytes; an unfinished sequence waits for more.
    std::vector<Key> Feed(std::string_view bytes);
    // No more bytes came: what waits becomes keys (a lone ESC is Esc).
    std::vector<Key> Flush();
    // Bytes of an unfinished sequence wait (the caller waits the ESC delay).
    bool HasPending() const { return !pending_.empty(); }

private:
    enum class Parse { Done, NeedMore, Invalid };
    Parse ParseOne(std::string_view bytes, std::size_t& used, std::optional<Key>& key) const;
    void Emit(Key key, bool prefixByte, std::vector<Key>& out);

    std::string pending_;
    bool chordPrefix_ = false;
};

}  // namespace quibel::console
