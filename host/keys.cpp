/*
 * Turns the bytes a terminal sends, and the host's numeric key codes, into Key values.
 * KeyDecoder::Feed collects bytes in pending_, lets ParseOne cut one key or sequence at a time off
 * the front, and passes each key through Emit, which applies the chord prefix and the Alt
 * fallbacks. An unfinished sequence stays in pending_ for the next Feed, or until Flush settles it
 * as separate keys. The prefix state also lasts from one call to the next, so one decoder has to
 * see the whole input in order. KeyFromHostCode shares the character table but bypasses the
 * decoder and its fallbacks.
 */
#include "host/keys.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/text.hpp"

namespace quibel::console {

using far::PKF_ALT;
using far::PKF_CONTROL;
using far::PKF_SHIFT;

namespace {

constexpr char kEscape = 0x1B;
// These two strings and kPunctuationKeys are parallel, 21 places each, in US keyboard order: the
// same index names one physical key. '%' is at index 5 of kShifted, so it becomes key '5' with
// Shift. Insert or remove in all three together.
constexpr std::string_view kUnshifted = "`1234567890-=[]\\;',./";
constexpr std::string_view kShifted = "~!@#$%^&*()_+{}|:\"<>?";
constexpr std::array<int, 21> kPunctuationKeys = {
    VK_OEM_3, '1',      '2',      '3',      '4',          '5',           '6',
    '7',      '8',      '9',      '0',      VK_OEM_MINUS, VK_OEM_PLUS,   VK_OEM_4,
    VK_OEM_6, VK_OEM_5, VK_OEM_1, VK_OEM_7, VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2};

Key Special(int vk, unsigned mods = 0) { return Key{vk, mods, 0}; }

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
unsigned ModifiersFromParameter(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    unsigned mods = 0;
    if (bits & 1) mods |= PKF_SHIFT;
    if (bits & (2 | 8)) mods |= PKF_ALT;
    if (bits & 4) mods |= PKF_CONTROL;
    return mods;
}

Key WithModifiers(Key key, unsigned mods) {
    key.mods |= mods;
    // With Ctrl or Alt held the key is a command and not text, so it carries no character to type.
    if (key.mods & (PKF_CONTROL | PKF_ALT)) key.ch = 0;
    return key;
}

// A key given by its character code (modifyOtherKeys and the CSI u form).
Key KeyForCode(int code, unsigned mods) {
    switch (code) {
        case 13: return Special(far::VK_RETURN, mods);
        case 27: return Special(far::VK_ESCAPE, mods);
        case 9: return Special(far::VK_TAB, mods);
        case 8:
        case 127: return Special(far::VK_BACK, mods);
        default: break;
    }
    if (code <= 0 || code > 0x10FFFF) return Key{};
    return WithModifiers(KeyForCharacter(static_cast<char32_t>(code)), mods);
}

// The keys of "CSI n ~".
int TildeKey(int number) {
    switch (number) {
        case 1:
        case 7: return far::VK_HOME;
        case 2: return far::VK_INSERT;
        case 3: return far::VK_DELETE;
        case 4:
        case 8: return far::VK_END;
        case 5: return far::VK_PRIOR;
        case 6: return far::VK_NEXT;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return far::VK_F1 + number - 11;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return far::VK_F6 + number - 17;
        case 23:
        case 24: return far::VK_F11 + number - 23;
        default: return 0;
    }
}

// The keys of "CSI 1;m X" and "SS3 X".
int LetterKey(char final) {
    switch (final) {
        case 'A': return far::VK_UP;
        case 'B': return far::VK_DOWN;
        case 'C': return far::VK_RIGHT;
        case 'D': return far::VK_LEFT;
        case 'H': return far::VK_HOME;
        case 'F': return far::VK_END;
        case 'P': return far::VK_F1;
        case 'Q': return far::VK_F2;
        case 'R': return far::VK_F3;
        case 'S': return far::VK_F4;
        case 'M': return far::VK_RETURN;  // keypad Enter in application mode
        default: return 0;
    }
}

std::vector<int> Parameters(std::string_view text) {
    // Starts with one 0, so the result is never empty and callers may read numbers[0] unchecked.
    // An empty field counts as 0: "1;5" gives {1, 5}, ";5" gives {0, 5}.
    std::vector<int> numbers{0};
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            numbers.back() = numbers.back() * 10 + (c - '0');
            // Clamping after each digit keeps a long run of digits from overflowing int; the limit
            // is the highest Unicode code point.
            if (numbers.back() > 0x10FFFF) numbers.back() = 0x10FFFF;
        } else if (c == ';' || c == ':') {
            numbers.push_back(0);
        }
    }
    return numbers;
}

// An empty result means that the sequence was understood as one but stands for no key; ParseOne
// still consumes it whole.
std::optional<Key> ControlSequenceKey(std::string_view parameters, char final) {
    if (!parameters.empty() && parameters[0] == '<') return MouseKey(parameters.substr(1), final);
    if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>')) return std::nullopt;  // terminal answers
    const std::vector<int> numbers = Parameters(parameters);
    const unsigned mods = numbers.size() > 1 ? ModifiersFromParameter(numbers[1]) : 0;
    if (final == '~') {
        // The modifyOtherKeys form puts the character third: "27;5;13~" is code 13 with parameter
        // 5, so Ctrl+Enter. The CSI u form below says the same as "13;5u".
        if (numbers[0] == 27 && numbers.size() >= 3) return KeyForCode(numbers[2], ModifiersFromParameter(numbers[1]));
        const int vk = TildeKey(numbers[0]);
        if (vk) return Special(vk, mods);
        return std::nullopt;
    }
    if (final == 'u') return KeyForCode(numbers[0], mods);
    if (final == 'Z') return Special(far::VK_TAB, PKF_SHIFT | mods);
    if (const int vk = LetterKey(final)) return Special(vk, mods);
    return std::nullopt;
}

Key KeyForControlByte(unsigned char byte) {
    switch (byte) {
        case 0x00: return Special(far::VK_SPACE, PKF_CONTROL);
        case 0x08:
        case 0x7F: return Special(far::VK_BACK);
        case 0x09: return Special(far::VK_TAB);
        case 0x0A: return Special(far::VK_RETURN, PKF_CONTROL);  // Ctrl+J: the Ctrl+Enter fallback
        case 0x0D: return Special(far::VK_RETURN);
        case 0x1C: return Special(VK_OEM_5, PKF_CONTROL);
        case 0x1D: return Special(VK_OEM_6, PKF_CONTROL);
        case 0x1E: return Special('6', PKF_CONTROL);
        case 0x1F: return Special(VK_OEM_MINUS, PKF_CONTROL);
        // Bytes 0x01 to 0x1A are Ctrl with a letter: 0x18 gives 'A' + 23, Ctrl+X. ESC does not get
        // here, since ParseOne handles it first.
        default: return Special('A' + byte - 1, PKF_CONTROL);
    }
}

// The chord a fallback stands for: the key after the Ctrl+X prefix.
Key ChordAfterPrefix(Key key) {
    if (key.Is(far::VK_RETURN)) return Special(far::VK_RETURN, PKF_CONTROL);
    if (key.Is(far::VK_ESCAPE)) return Special(far::VK_ESCAPE, PKF_SHIFT);
    if (key.Is(far::VK_TAB)) return Special(far::VK_TAB, PKF_SHIFT);
    if (key.mods == 0 && key.vk >= '0' && key.vk <= '9') return Special(key.vk, PKF_CONTROL);
    if (key.mods == 0 && key.vk >= far::VK_F1 && key.vk <= far::VK_F12) return Special(key.vk, PKF_SHIFT);
    return key;
}

// Alt+digit, Alt+- and Alt+=: the function keys for terminals that lack them.
Key FunctionKeyFallback(Key key) {
    // Alt must be the only modifier, so Ctrl+Alt+5 stays as it is while Alt+5 becomes F5.
    if (key.mods != PKF_ALT) return key;
    if (key.vk >= '1' && key.vk <= '9') return Special(far::VK_F1 + key.vk - '1');
    if (key.vk == '0') return Special(far::VK_F10);
    if (key.vk == VK_OEM_MINUS) return Special(far::VK_F11);
    if (key.vk == VK_OEM_PLUS) return Special(far::VK_F12);
    return key;
}

}  // namespace

// Reads an SGR mouse report, "code;column;row" with 'M' for a press and 'm' for a release. In code
// the low two bits are the button, 4, 8 and 16 the modifiers, 32 motion and 64 the wheel.
// "16;10;5" with 'M' is a Ctrl+left press at row 4, column 9, as positions are sent from 1 and
// kept from 0.
std::optional<Key> MouseKey(std::string_view parameters, char final) {
    const std::vector<int> numbers = Parameters(parameters);
    if (numbers.size() != 3 || (final != 'M' && final != 'm') || numbers[1] < 1 || numbers[2] < 1) return std::nullopt;
    const int code = numbers[0];
    if (code & 32) return std::nullopt;  // motion: not asked for
    Key key;
    if (code & 4) key.mods |= PKF_SHIFT;
    if (code & 8) key.mods |= PKF_ALT;
    if (code & 16) key.mods |= PKF_CONTROL;
    key.row = numbers[2] - 1;
    key.column = numbers[1] - 1;
    const int button = code & 3;
    // The wheel must be sorted out before the button test, because the same low bits then give the
    // direction: 64 is up, 65 is down.
    if (code & 64) {
        if (button > 1 || final == 'm') return std::nullopt;  // sideways wheels
        key.mouse = button == 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
        return key;
    }
    if (button == 3) return std::nullopt;
    key.mouse = final == 'M' ? MouseAction::Press : MouseAction::Release;
    // The cast relies on MouseButton numbering left, middle and right as 0, 1 and 2, as the report
    // does.
    key.button = static_cast<MouseButton>(button);
    return key;
}

// Both lower bounds matter: a count of 0 must not divide here, and a width of 0 must not divide in
// KeyBarPress.
int KeyBarSlotWidth(int columns, int count) { return std::max(1, columns / std::max(1, count)); }

std::optional<Key> KeyBarPress(const Key& mouse, int barRow, int columns, int count) {
    if (!mouse.IsPress(MouseButton::Left) || mouse.row != barRow) return std::nullopt;
    // With 80 columns and 12 keys a slot is 6 cells: column 13 is index 2, F3. The 8 cells left
    // over at the right give index 12 and so no key.
    const int index = mouse.column / KeyBarSlotWidth(columns, count);
    if (index >= count || index >= 12) return std::nullopt;
    return Special(far::VK_F1 + index);
}

std::vector<Key> WheelAsKeys(const Key& wheel) {
    const Key step = Special(wheel.mouse == MouseAction::WheelUp ? far::VK_UP : far::VK_DOWN);
    // One notch of the wheel moves three lines.
    return {step, step, step};
}

// The character is kept in ch even when no key is known for it; text outside ASCII comes through
// with vk 0. Shift is inferred from the character, so 'A' and '?' carry it.
Key KeyForCharacter(char32_t ch) {
    if (ch >= 'a' && ch <= 'z') return Key{static_cast<int>(ch - 'a' + 'A'), 0, ch};
    if (ch >= 'A' && ch <= 'Z') return Key{static_cast<int>(ch), PKF_SHIFT, ch};
    if (ch == ' ') return Key{far::VK_SPACE, 0, ch};
    if (ch < 0x80) {
        const char c = static_cast<char>(ch);
        if (const std::size_t at = kUnshifted.find(c); at != std::string_view::npos)
            return Key{kPunctuationKeys[at], 0, ch};
        if (const std::size_t at = kShifted.find(c); at != std::string_view::npos)
            return Key{kPunctuationKeys[at], PKF_SHIFT, ch};
    }
    return Key{0, 0, ch};
}

Key KeyFromHostCode(far::DWORD code) {
    unsigned mods = 0;
    if (code & far::KEY_CTRL) mods |= PKF_CONTROL;
    if (code & far::KEY_ALT) mods |= PKF_ALT;
    if (code & far::KEY_SHIFT) mods |= PKF_SHIFT;
    const far::DWORD base = code & 0x00FFFFFF;
    // This bit marks a virtual key code in the low 16 bits; without it base is a character.
    if (base & 0x10000) return Key{static_cast<int>(base & 0xFFFF), mods, 0};
    switch (base) {
        case 8: return Special(far::VK_BACK, mods);
        case 9: return Special(far::VK_TAB, mods);
        case 13: return Special(far::VK_RETURN, mods);
        case 27: return Special(far::VK_ESCAPE, mods);
        default: break;
    }
    Key key = KeyForCharacter(static_cast<char32_t>(base));
    // With Ctrl or Alt the letter's case says nothing: only KEY_SHIFT adds Shift.
    if (mods & (PKF_CONTROL | PKF_ALT)) key.mods = 0;
    return WithModifiers(key, mods);
}

std::string KeyName(const Key& key) {
    std::string name;
    if (key.mods & PKF_CONTROL) name += "Ctrl+";
    if (key.mods & PKF_ALT) name += "Alt+";
    if (key.mods & PKF_SHIFT) name += "Shift+";
    if (key.IsMouse()) {
        static const char* kActions[] = {"", "Press", "Release", "WheelUp", "WheelDown"};
        static const char* kButtons[] = {"Left", "Middle", "Right"};
        // Both name tables are indexed by the enum values, so their order has to follow
        // MouseAction and MouseButton.
        name += kActions[static_cast<int>(key.mouse)];
        if (!key.IsWheel()) name += std::string(" ") + kButtons[static_cast<int>(key.button)];
        return name + " " + std::to_string(key.row) + "," + std::to_string(key.column);
    }
    if (key.vk >= far::VK_F1 && key.vk <= far::VK_F12) return name + "F" + std::to_string(key.vk - far::VK_F1 + 1);
    if ((key.vk >= 'A' && key.vk <= 'Z') || (key.vk >= '0' && key.vk <= '9')) return name + static_cast<char>(key.vk);
    static const std::pair<int, const char*> kNames[] = {
        {far::VK_BACK, "Backspace"}, {far::VK_TAB, "Tab"},    {far::VK_RETURN, "Enter"}, {far::VK_ESCAPE, "Esc"},
        {far::VK_SPACE, "Space"},    {far::VK_PRIOR, "PgUp"}, {far::VK_NEXT, "PgDn"},    {far::VK_END, "End"},
        {far::VK_HOME, "Home"},      {far::VK_LEFT, "Left"},  {far::VK_UP, "Up"},        {far::VK_RIGHT, "Right"},
        {far::VK_DOWN, "Down"},      {far::VK_INSERT, "Ins"}, {far::VK_DELETE, "Del"},
    };
    for (const auto& [vk, text] : kNames)
        if (key.vk == vk) return name + text;
    // Reached for punctuation, whose key codes have no name above: the typed character is shown,
    // or "#" with the code when there is none, as after Ctrl or Alt.
    if (key.ch >= 0x20 && key.ch < 0x7F) return name + static_cast<char>(key.ch);
    return name + "#" + std::to_string(key.vk);
}

// Decodes one item at the front of bytes, which must not be empty. NeedMore means the bytes so far
// are only a beginning; used is then meaningless to the caller. Done without a key means a
// complete sequence that is ignored. Invalid says how many bytes to drop.
KeyDecoder::Parse KeyDecoder::ParseOne(std::string_view bytes, std::size_t& used, std::optional<Key>& key) const {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte == kEscape) {
        if (bytes.size() == 1) return Parse::NeedMore;
        const char next = bytes[1];
        if (next == '[') {
            // Has to come before the general loop, which would take this second '[' for the final
            // byte of a sequence.
            if (bytes.size() >= 3 && bytes[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
                if (bytes.size() < 4) return Parse::NeedMore;
                used = 4;
                if (bytes[3] >= 'A' && bytes[3] <= 'E') key = Special(far::VK_F1 + (bytes[3] - 'A'));
                return Parse::Done;
            }
            for (std::size_t at = 2; at < bytes.size(); ++at) {
                const auto c = static_cast<unsigned char>(bytes[at]);
                if (c >= 0x40 && c <= 0x7E) {
                    used = at + 1;
                    key = ControlSequenceKey(bytes.substr(2, at - 2), static_cast<char>(c));
                    return Parse::Done;
                }
                // The offending byte is not counted in used, so it is decoded afresh; an ESC that
                // interrupts a broken sequence can start the next one. The length limit keeps
                // endless parameters from being waited on forever.
                if (c < 0x20 || at > 40) {  // not a control sequence after all
                    used = at;
                    return Parse::Invalid;
                }
            }
            return Parse::NeedMore;
        }
        if (next == 'O') {
            std::size_t at = 2;
            while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') ++at;
            if (at >= bytes.size()) return Parse::NeedMore;
            used = at + 1;
            // Some terminals put the modifier digit between 'O' and the letter: ESC O 5 P is
            // Ctrl+F1. With several digits the last one counts.
            const unsigned mods = at > 2 ? ModifiersFromParameter(bytes[at - 1] - '0') : 0;
            if (const int vk = LetterKey(bytes[at])) key = Special(vk, mods);
            return Parse::Done;
        }
        if (next == kEscape) {
            // Only the first ESC is used up; the second may begin a sequence of its own.
            used = 1;
            key = Special(far::VK_ESCAPE);
            return Parse::Done;
        }
        std::size_t innerUsed = 0;
        std::optional<Key> inner;
        // ESC before another key means Alt, so the rest is decoded as a key and Alt added. As the
        // next byte is not ESC here, the recursion goes one level deep. ESC 5 gives Alt+5, which
        // Emit turns into F5.
        const Parse parse = ParseOne(bytes.substr(1), innerUsed, inner);
        if (parse == Parse::NeedMore) return parse;
        used = 1 + innerUsed;
        if (inner) key = WithModifiers(*inner, PKF_ALT);
        return parse;
    }
    if (byte < 0x20 || byte == 0x7F) {
        used = 1;
        key = KeyForControlByte(byte);
        return Parse::Done;
    }
    const std::size_t length = platform::Utf8LeadLength(byte);
    if (length == 0) {
        used = 1;
        return Parse::Invalid;
    }
    if (bytes.size() < length) return Parse::NeedMore;
    // The mask strips the length bits of the lead byte: for two bytes 0x7F >> 2 is 0x1F. 0xC3 0xA9
    // gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t at = 1; at < length; ++at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if ((c & 0xC0) != 0x80) {
            // Drops only the bytes before the one that does not continue the character, so that
            // one can still be a key.
            used = at;
            return Parse::Invalid;
        }
        code = (code << 6) | (c & 0x3F);
    }
    used = length;
    key = KeyForCharacter(code);
    return Parse::Done;
}

void KeyDecoder::Emit(Key key, bool prefixByte, std::vector<Key>& out) {
    // Checked first, so the key after the prefix is never taken for a new prefix and skips the Alt
    // fallbacks. Whatever comes next, a mouse event included, ends the prefix.
    if (chordPrefix_) {
        chordPrefix_ = false;
        out.push_back(ChordAfterPrefix(key));
        return;
    }
    // Only the plain byte is the prefix: a terminal that reports Ctrl+X as a
    // modified key sends the other chords directly too.
    if (prefixByte) {
        chordPrefix_ = true;
        return;
    }
    out.push_back(FunctionKeyFallback(key));
}

std::vector<Key> KeyDecoder::Feed(std::string_view bytes) {
    pending_.append(bytes);
    std::vector<Key> keys;
    std::size_t at = 0;
    while (at < pending_.size()) {
        std::size_t used = 0;
        std::optional<Key> key;
        const Parse parse = ParseOne(std::string_view(pending_).substr(at), used, key);
        if (parse == Parse::NeedMore) break;
        const bool prefixByte = used == 1 && pending_[at] == kChordPrefixByte;
        // At least one byte must go in each round, or the loop would not end.
        at += used > 0 ? used : 1;
        if (key) Emit(*key, prefixByte, keys);
    }
    // Erased once after the loop, since at counts from the start of pending_ and ParseOne reads a
    // view into it.
    pending_.erase(0, at);
    return keys;
}

// For when no more bytes are expected: a waiting ESC becomes the Esc key and the bytes behind it
// are decoded anew, so ESC [ gives Esc and then '['. Each round removes at least one byte, so it
// ends with pending_ empty. A chord prefix still waiting applies here too and makes that Esc a
// Shift+Esc.
std::vector<Key> KeyDecoder::Flush() {
    std::vector<Key> keys;
    while (!pending_.empty()) {
        if (pending_[0] == kEscape) {
            Emit(Special(far::VK_ESCAPE), false, keys);
            pending_.erase(0, 1);
        } else {
            pending_.erase(0, 1);  // an unfinished UTF-8 character
        }
        for (const Key& key : Feed({})) keys.push_back(key);
    }
    return keys;
}

}  // namespace quibel::console
