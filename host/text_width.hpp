// How many terminal cells a text takes, and how it is cut to fit a width.
// Widths come from the locale's character tables (wcwidth): CJK and most
// emoji take two cells, combining marks none. A byte that is not UTF-8 is
// shown escaped as \xNN (four cells) and never reaches the terminal raw; a
// character the locale cannot show takes one cell and is shown as '?'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quibel::console {

// One character of a UTF-8 text, or one byte of it that is not UTF-8.
struct Glyph {
    char32_t ch = 0;        // the character; for an invalid byte, the byte's value
    std::size_t bytes = 1;  // how many bytes of the text it takes
    bool invalid = false;
};

// The glyph at text[at] (at < text.size()).
Glyph DecodeGlyph(std::string_view text, std::size_t at);

// Cells the character takes: 0 (a combining mark), 1 or 2; -1 when the locale
// cannot show it (it is then drawn as '?' in one cell).
int CharacterWidth(char32_t ch);

// Cells a glyph takes where it stands; first: nothing comes before it (a
// combining mark then stands alone in one cell).
int GlyphWidth(const Glyph& glyph, bool first);

// Cells of a text: invalid bytes count four, unprintable characters one, and
// a combining mark with no character before it one.
int TextWidth(std::string_view text);

// The bytes of the longest start of text that fits in width cells, cut only
// between characters: a combining mark stays with the character it marks.
std::size_t BytesFitting(std::string_view text, int width);

// The bytes from the start of the text to the first character that begins at
// or after cell column; a wide character that straddles it is left out.
std::size_t BytesBeforeColumn(std::string_view text, int column);

// The text cut to at most width cells; when it does not fit, marker (one cell)
// takes the last cell used.
std::string CutToWidth(std::string_view text, int width, std::string_view marker = "}");

// The text's end in at most width cells, after marker when it does not fit:
// for paths, whose end names the file.
std::string KeepEnd(std::string_view text, int width, std::string_view marker = "…");

// What a one-line field shows of its text: from byte first, with the cursor
// (a character index) at cell cursorColumn, inside width cells.
struct FieldView {
    std::size_t first = 0;
    int cursorColumn = 0;
};
FieldView ScrollToCursor(std::string_view text, int cursor, int width);

// The escape shown for an invalid byte: "\xNN".
std::string EscapedByte(unsigned char byte);

}  // namespace quibel::console
