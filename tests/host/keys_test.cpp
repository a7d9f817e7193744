/*
 * Feeds raw terminal bytes to the key decoder and compares the keys that come out, mostly by their
 * printed names. The decoder holds unfinished bytes between Feed calls, and Flush settles what is
 * left once no more input is expected. Tests that want a finished answer go through Decode, which
 * does both; those about split input drive a decoder themselves. The key bar and the host's
 * numeric key codes are checked as further ways to arrive at a Key.
 */
#include <gtest/gtest.h>

#include "host/keys.hpp"

namespace quibel::console {
namespace {

using far::PKF_ALT;
using far::PKF_CONTROL;
using far::PKF_SHIFT;

// Uses a new decoder for each call, so no prefix or half sequence carries over. Keys from Flush
// are added after those from Feed, which keeps the order of the input; without the Flush a lone
// "\x1b" would give no key.
std::vector<Key> Decode(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<Key> keys = decoder.Feed(bytes);
    for (const Key& key : decoder.Flush()) keys.push_back(key);
    return keys;
}

struct Case {
    const char* bytes;
    const char* expected;  // KeyName of the one key decoded
};

TEST(KeyDecoder, DecodesTheTerminalSequencesIntoOneKeyEach) {
    // The second parameter is one more than the sum of Shift 1, Alt 2 and Ctrl 4: in "\x1b[6;3~" 3
    // - 1 = 2 is Alt, in "\x1b[1;5C" 5 - 1 = 4 is Ctrl. Mouse reports count column and row from 1,
    // the key counts row and column from 0, so "10;3" becomes "2,9". Some literals are split
    // because a hex escape would swallow a following hex digit.
    const Case cases[] = {
        {"\x1b[A", "Up"},
        {"\x1bOB", "Down"},
        {"\x1b[1;5C", "Ctrl+Right"},
        {"\x1b[1;2A", "Shift+Up"},
        {"\x1b[H", "Home"},
        {"\x1b[4~", "End"},
        {"\x1b[5~", "PgUp"},
        {"\x1b[6;3~", "Alt+PgDn"},
        {"\x1b[2~", "Ins"},
        {"\x1b[3~", "Del"},
        {"\x1bOP", "F1"},
        {"\x1b[1;2R", "Shift+F3"},
        {"\x1b[14~", "F4"},
        {"\x1b[21~", "F10"},
        {"\x1b[23~", "F11"},
        {"\x1b[24;5~", "Ctrl+F12"},
        {"\x1b[[C", "F3"},
        {"\x1b[Z", "Shift+Tab"},
        {"\r", "Enter"},
        {"\t", "Tab"},
        {"\x7f", "Backspace"},
        {"\x01", "Ctrl+A"},
        {"\x1b", "Esc"},
        {"\x1bx", "Alt+X"},
        {"\x1b\r", "Alt+Enter"},
        {"a", "A"},
        {"A", "Shift+A"},
        {"+", "Shift++"},
        // modifyOtherKeys and the CSI u form
        {"\x1b[27;5;13~", "Ctrl+Enter"},
        {"\x1b[27;2;27~", "Shift+Esc"},
        {"\x1b[27;5;49~", "Ctrl+1"},
        {"\x1b[13;5u", "Ctrl+Enter"},
        {"\x1b[27;2u", "Shift+Esc"},
        {"\x1b[48;5u", "Ctrl+0"},
        // fallbacks every terminal can send
        {"\n", "Ctrl+Enter"},
        {"\x18\r", "Ctrl+Enter"},
        {"\x18\x1b", "Shift+Esc"},
        {"\x18"
         "7",
         "Ctrl+7"},
        {"\x18\x1b[15~", "Shift+F5"},
        {"\x18\t", "Shift+Tab"},
        {"\x18\x18", "Ctrl+X"},
        {"\x1b[27;5;120~", "Ctrl+X"},  // reported as a modified key: no prefix
        {"\x1b[120;5u", "Ctrl+X"},
        // SGR mouse reports: button;column;row, M press, m release
        {"\x1b[<0;10;3M", "Press Left 2,9"},
        {"\x1b[<0;10;3m", "Release Left 2,9"},
        {"\x1b[<2;1;1M", "Press Right 0,0"},
        {"\x1b[<1;200;50M", "Press Middle 49,199"},
        {"\x1b[<64;5;6M", "WheelUp 5,4"},
        {"\x1b[<65;5;6M", "WheelDown 5,4"},
        {"\x1b[<16;2;2M", "Ctrl+Press Left 1,1"},
        {"\x1b"
         "1",
         "F1"},
        {"\x1b"
         "0",
         "F10"},
        {"\x1b-", "F11"},
    };
    for (const Case& c : cases) {
        const std::vector<Key> keys = Decode(c.bytes);
        // Stops here on a wrong count, since keys[0] is read next.
        ASSERT_EQ(keys.size(), 1u) << "bytes of " << c.expected;
        EXPECT_EQ(KeyName(keys[0]), c.expected);
    }
}

// The failure text starts at bytes + 1, which keeps the escape byte out of the test's own output.
TEST(KeyDecoder, MouseReportsItDoesNotUseAreConsumedWithoutAKey) {
    // Motion, sideways wheels, broken reports: consumed, nothing typed.
    for (const char* bytes : {"\x1b[<32;5;5M", "\x1b[<66;5;5M", "\x1b[<0;0;5M", "\x1b[<0;5M", "\x1b[<0;5;5x"})
        EXPECT_TRUE(Decode(bytes).empty()) << bytes + 1;
    // The report ends at its M, so the letter right behind it is a key of its own.
    const std::vector<Key> keys = Decode("\x1b[<0;3;4Ma");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], (Key{'A', 0, U'a'}));
}

TEST(KeyBar, ALeftPressOnALabelIsItsFunctionKey) {
    const auto press = [](MouseButton button, int row, int column, int count) {
        Key mouse;
        mouse.mouse = MouseAction::Press;
        mouse.button = button;
        mouse.row = row, mouse.column = column;
        const std::optional<Key> key = KeyBarPress(mouse, 23, 80, count);
        return key ? KeyName(*key) : std::string("none");
    };
    // Ten labels on 80 columns are 80 / 10 = 8 cells wide. Column 17 is in label 17 / 8 = 2,
    // counted from 0, which is F3.
    EXPECT_EQ(press(MouseButton::Left, 23, 0, 10), "F1");
    EXPECT_EQ(press(MouseButton::Left, 23, 17, 10), "F3");
    EXPECT_EQ(press(MouseButton::Left, 23, 79, 10), "F10");
    EXPECT_EQ(press(MouseButton::Left, 23, 79, 12), "none");  // six cells each: 72..79 are after F12
    EXPECT_EQ(press(MouseButton::Left, 23, 71, 12), "F12");
    EXPECT_EQ(press(MouseButton::Right, 23, 0, 10), "none");
    EXPECT_EQ(press(MouseButton::Left, 22, 0, 10), "none");
}

TEST(KeyDecoder, TextKeysCarryTheirCharacterAndChordsDoNot) {
    // Two bytes of UTF-8, a plain letter and a modified key: five printable or escape-led pieces
    // of input must still come out as three keys.
    const std::vector<Key> keys = Decode("\xc3\xa9z\x1b[27;5;13~");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].ch, U'é');
    EXPECT_TRUE(keys[0].IsText());
    // The key code is the capital letter even without Shift; the character keeps the case typed.
    EXPECT_EQ(keys[1], (Key{'Z', 0, U'z'}));
    EXPECT_EQ(keys[2], (Key{far::VK_RETURN, PKF_CONTROL, 0}));
    EXPECT_FALSE(keys[2].IsText());
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceSplitAcrossReads) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.Feed("\x1b[1;").empty());
    EXPECT_TRUE(decoder.HasPending());
    // This read completes Ctrl+Up and begins a three-byte character, so one key comes out and two
    // bytes stay pending for the next Feed.
    const std::vector<Key> keys = decoder.Feed("5A\xe2\x82");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(KeyName(keys[0]), "Ctrl+Up");
    const std::vector<Key> euro = decoder.Feed("\xac");
    ASSERT_EQ(euro.size(), 1u);
    EXPECT_EQ(euro[0].ch, U'€');
    EXPECT_FALSE(decoder.HasPending());
}

TEST(KeyDecoder, ALoneEscapeIsEscOnlyOnceTheDelayPassed) {
    KeyDecoder decoder;
    // The escape may be the start of a longer sequence, so Feed holds it back; Flush stands for
    // the delay running out.
    EXPECT_TRUE(decoder.Feed("\x1b").empty());
    const std::vector<Key> keys = decoder.Flush();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(KeyName(keys[0]), "Esc");
    // Two escapes in a row are two keys, not Alt+Esc.
    EXPECT_EQ(Decode("\x1b\x1b").size(), 2u);
}

TEST(KeyDecoder, SkipsBytesThatAreNotUtf8) {
    // 0xff cannot occur in UTF-8. It is dropped alone, without taking the valid byte after it
    // along.
    const std::vector<Key> keys = Decode(
        "\xff"
        "b");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].ch, U'b');
}

TEST(HostKeyCodes, PostedCtrlLIsTheEditorsLockKey) {
    // Letters under KEY_CTRL give the same key in either case and carry no character, unlike the
    // plain 'x' below. Virtual key codes are offset by 0x10000, while 27 is taken as Esc directly.
    EXPECT_EQ(KeyFromHostCode(far::KEY_CTRL | 'L'), (Key{'L', PKF_CONTROL, 0}));
    EXPECT_EQ(KeyFromHostCode(far::KEY_CTRL | 'l'), (Key{'L', PKF_CONTROL, 0}));
    EXPECT_EQ(KeyFromHostCode(0x10000 | far::VK_F6), (Key{far::VK_F6, 0, 0}));
    EXPECT_EQ(KeyFromHostCode('x'), (Key{'X', 0, U'x'}));
    EXPECT_EQ(KeyFromHostCode(far::KEY_SHIFT | 27), (Key{far::VK_ESCAPE, PKF_SHIFT, 0}));
}

}  // namespace
}  // namespace quibel::console
