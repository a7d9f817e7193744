// Widths and cuts of text in terminal cells, and how the grid lays out wide
// characters, combining marks and bytes that are not UTF-8.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "host/grid.hpp"
#include "host/text_width.hpp"

namespace quibel::console {
namespace {

// Widths follow the locale's tables: the whole suite draws as on a UTF-8
// terminal, as the host does under such a locale.
const bool kUtf8Locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

class TextWidthTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kUtf8Locale); }
};

struct WidthCase {
    const char* text;
    int width;
};

TEST_F(TextWidthTest, WidthsFollowTheLocaleTables) {
    const WidthCase cases[] = {
        {"", 0},
        {"abc", 3},
        {"日本語.txt", 10},           // CJK: two cells each
        {"\xF0\x9F\x98\x80.txt", 6},  // an emoji: two cells
        {"e\xCC\x81t\xC3\xA9", 3},    // e + combining acute, t, precomposed é
        {"\xCC\x81x", 2},             // a mark with nothing to mark stands alone
        {"a\xFF"
         "b",
         6},                   // an invalid byte shows as \xFF
        {"\xE6\x97", 8},       // a character cut short: two invalid bytes
        {"\xC0\xAF", 8},       // an overlong form is not UTF-8
        {"\xED\xA0\x80", 12},  // nor is a surrogate
        {"a\x1b[31m", 6},      // a control character takes one cell ('?')
    };
    for (const WidthCase& c : cases) EXPECT_EQ(TextWidth(c.text), c.width) << c.text;
}

struct CutCase {
    const char* text;
    int width;
    const char* cut;
    const char* end;  // KeepEnd with "…"
};

TEST_F(TextWidthTest, CutsFallBetweenCharactersAndCarryTheMarker) {
    const CutCase cases[] = {
        {"short", 5, "short", "short"},
        {"longer", 5, "long}", "…nger"},
        {"日本語.txt", 10, "日本語.txt", "日本語.txt"},
        {"日本語.txt", 6, "日本}", "….txt"},
        {"日本語.txt", 5, "日本}", "….txt"},  // the wide one that would straddle is left out
        {"日本語.txt", 4, "日}", "…txt"},
        {"e\xCC\x81"
         "e\xCC\x81"
         "e\xCC\x81",
         2, "e\xCC\x81}", "…e\xCC\x81"},  // marks stay with their letter
        {"ab\xFF"
         "cd",
         5, "ab}", "…cd"},  // an escape is never split
        {"abc", 0, "", ""},
        {"abc", 1, "}", "…"},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(CutToWidth(c.text, c.width), c.cut) << c.text << " in " << c.width;
        EXPECT_EQ(KeepEnd(c.text, c.width), c.end) << c.text << " in " << c.width;
        EXPECT_LE(TextWidth(CutToWidth(c.text, c.width)), c.width) << c.text;
    }
}

TEST_F(TextWidthTest, AFieldScrollsSoThatTheCursorStaysInsideItsCells) {
    struct Case {
        const char* text;
        int cursor, width;
        std::size_t first;
        int column;
    };
    const Case cases[] = {
        {"abc", 3, 5, 0, 3},
        {"abcdef", 6, 4, 3, 3},  // the cursor in the last cell
        {"日本語", 3, 4, 6, 2},  // a wide one that would straddle the edge is scrolled out
        {"日本語", 1, 4, 0, 2},
        {"日本語ab", 5, 4, 9, 2},
        {"a\xFF"
         "b",
         3, 4, 2, 1},  // past an escape
    };
    for (const Case& c : cases) {
        const FieldView view = ScrollToCursor(c.text, c.cursor, c.width);
        EXPECT_EQ(view.first, c.first) << c.text << " at " << c.cursor;
        EXPECT_EQ(view.cursorColumn, c.column) << c.text << " at " << c.cursor;
        EXPECT_LT(view.cursorColumn, c.width);
    }
}

TEST_F(TextWidthTest, TheGridKeepsWideCharactersWholeAndMarksOnTheirCell) {
    Grid grid(1, 8);
    EXPECT_EQ(grid.Text(0, 0, "日本語.", Color::PanelText, 7), 7);
    EXPECT_EQ(grid.At(0, 1).ch, kWideTail);
    EXPECT_EQ(grid.RowText(0), "日本語. ");
    // Overwriting either half of a wide character blanks the other half.
    grid.Put(0, 1, U'x', Color::PanelText);
    grid.Put(0, 4, U'y', Color::PanelText);
    EXPECT_EQ(grid.RowText(0), " x本y . ");
    // A wide character does not fit at the last column, nor in the last cell of a width.
    EXPECT_EQ(grid.Text(0, 7, "語", Color::PanelText), 0);
    EXPECT_EQ(grid.Text(0, 0, "ab語", Color::PanelText, 3), 2);
    grid.TextPadded(0, 0, "e\xCC\x81\xFF日本", Color::PanelText, 8);
    EXPECT_EQ(grid.At(0, 0).marks[0], U'\u0301');
    EXPECT_EQ(grid.RowText(0), "e\xCC\x81\\xFF日}");
    grid.HotkeyText(0, 0, "&日本 x", Color::MenuText, Color::MenuHotkey, 8);
    EXPECT_EQ(grid.At(0, 0).color, Color::MenuHotkey);
    EXPECT_EQ(grid.At(0, 2).color, Color::MenuText);
    EXPECT_EQ(grid.RowText(0).substr(0, 8), "日本 x");
}

}  // namespace
}  // namespace quibel::console
