/*
 * Draws characters, texts, frames and lines into an array of cells, and holds the UTF-8 and '&'
 * marker helpers that go with them. The drawing methods end in Put, which clips to the grid and
 * keeps the two halves of wide characters consistent; Text and HotkeyText reach it through
 * PutGlyph, which also attaches combining marks. Set bypasses this and stores a cell unchanged.
 * The choice of ASCII frames is one flag shared by all grids.
 */
#include "host/grid.hpp"

#include <algorithm>

#include "host/text_width.hpp"

namespace quibel::console {

namespace {

// Read when a frame is drawn, so changing it leaves frames already in a grid as they are.
bool asciiOnlyBoxes = false;

struct BoxCharacters {
    char32_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight, teeLeft, teeRight;
};

// The tees of the double set join a single line to a double frame, which is what HorizontalLine
// draws.
BoxCharacters BoxSet(bool doubleLine) {
    if (asciiOnlyBoxes) return {U'-', U'|', U'+', U'+', U'+', U'+', U'+', U'+'};
    if (doubleLine) return {U'═', U'║', U'╔', U'╗', U'╚', U'╝', U'╟', U'╢'};
    return {U'─', U'│', U'┌', U'┐', U'└', U'┘', U'├', U'┤'};
}

}  // namespace

void Grid::SetAsciiOnly(bool asciiOnly) { asciiOnlyBoxes = asciiOnly; }

char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const Glyph glyph = DecodeGlyph(text, at);
    at += glyph.bytes;
    return glyph.invalid ? U'?' : glyph.ch;
}

int CharacterCount(std::string_view text) {
    int count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) NextCharacter(text, at);
    return count;
}

// Counts characters, not cells or bytes, in the same steps as CharacterCount; a count of zero or
// less gives 0.
std::size_t ByteOffsetOfCharacter(std::string_view text, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count && at < text.size(); ++i) NextCharacter(text, at);
    return at;
}

// The lead byte tells the length and each following byte carries six bits: U+2500 becomes E2 94
// 80.
void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The old contents are dropped, not rearranged, because a cell's index depends on the number of
// columns. The cursor fields are left alone.
void Grid::Resize(int rows, int columns) {
    rows_ = std::max(rows, 0);
    columns_ = std::max(columns, 0);
    cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), Cell{});
}

void Grid::Clear(Color color) {
    std::fill(cells_.begin(), cells_.end(), Cell{U' ', color});
    cursorRow = -1;
}

// Neighbours are not repaired here, so a copy must bring both halves of a wide character.
void Grid::Set(int row, int column, const Cell& cell) {
    if (Inside(row, column)) cells_[Index(row, column)] = cell;
}

// Call this before overwriting the cell, as it looks at the old contents, and with a position
// inside the grid, as it does not check. If the cell is a right half, the left one is blanked; if
// a right half follows, that one is.
void Grid::SplitWide(int row, int column) {
    Cell& cell = cells_[Index(row, column)];
    if (cell.ch == kWideTail && column > 0) cells_[Index(row, column - 1)] = Cell{U' ', cell.color};
    if (column + 1 < columns_ && cells_[Index(row, column + 1)].ch == kWideTail)
        cells_[Index(row, column + 1)] = Cell{U' ', cell.color};
}

int Grid::Put(int row, int column, char32_t ch, Color color) {
    // One cell is reported even though nothing is drawn, so a text that starts left of the grid
    // still advances into it.
    if (!Inside(row, column)) return 1;
    int width = CharacterWidth(ch);
    // Control characters would move the terminal's cursor; what the locale
    // cannot show has no known width.
    if (width < 0) ch = U'?', width = 1;
    // A wide character cut by the edge shows as a blank.
    if (width == 2 && column + 1 >= columns_) ch = U' ', width = 1;
    SplitWide(row, column);
    Cell cell{ch, color};
    // A combining mark with no character to join is carried by a blank.
    if (width == 0) cell = Cell{U' ', color, {ch, 0}};
    cells_[Index(row, column)] = cell;
    if (width == 2) {
        // The second cell may itself be the left half of another wide character: drawing at 5 over
        // one at 6 and 7 must blank 7.
        SplitWide(row, column + 1);
        cells_[Index(row, column + 1)] = Cell{kWideTail, color};
    }
    return width == 2 ? 2 : 1;
}

// A cell has room for two marks, with 0 meaning a free slot; further marks are dropped.
void Grid::AddMark(int row, int column, char32_t mark) {
    if (!Inside(row, column)) return;
    for (char32_t& slot : cells_[Index(row, column)].marks) {
        if (slot == 0) {
            slot = mark;
            return;
        }
    }
}

int Grid::PutGlyph(int row, int column, std::string_view text, std::size_t at, Color color, int room, int& lead) {
    const Glyph glyph = DecodeGlyph(text, at);
    if (glyph.invalid) {
        const std::string escaped = EscapedByte(static_cast<unsigned char>(glyph.ch));
        const int cells = static_cast<int>(escaped.size());
        // The escape is drawn whole or not at all, so a cut never leaves part of it.
        if (cells > room) return -1;
        for (int i = 0; i < cells; ++i) Put(row, column + i, static_cast<char32_t>(escaped[i]), color);
        lead = column + cells - 1;
        return cells;
    }
    const char32_t ch = glyph.ch == U'\t' ? U' ' : glyph.ch;
    const int width = CharacterWidth(ch);
    // Tested before the room, so a mark still joins the last character of a text that has filled
    // its width.
    if (width == 0 && lead >= 0) {
        AddMark(row, lead, ch);
        return 0;
    }
    // A width of 0 or less counts as one cell here, because Put then draws a blank with the mark
    // or a '?'.
    if (std::max(width, 1) > room) return -1;
    lead = column;
    return Put(row, column, ch, color);
}

// Drawing ends at the first glyph that does not fit, even if a cell remains: two wide characters
// in a width of 3 draw one and return 2.
int Grid::Text(int row, int column, std::string_view utf8, Color color, int width) {
    if (width < 0) width = columns_ - column;
    int drawn = 0, lead = -1;
    for (std::size_t at = 0; at < utf8.size(); at += DecodeGlyph(utf8, at).bytes) {
        const int cells = PutGlyph(row, column + drawn, utf8, at, color, width - drawn, lead);
        if (cells < 0) break;
        drawn += cells;
    }
    return drawn;
}

void Grid::TextPadded(int row, int column, std::string_view utf8, Color color, int width) {
    const int drawn = Text(row, column, CutToWidth(utf8, width), color, width);
    for (int i = drawn; i < width; ++i) Put(row, column + i, U' ', color);
}

// "&Copy && go" shows as "Copy & go" with the C in hotkeyColor. Later lone markers are dropped
// without colouring, and a '&' at the very end is drawn as itself.
int Grid::HotkeyText(int row, int column, std::string_view utf8, Color color, Color hotkeyColor, int width) {
    if (width < 0) width = columns_ - column;
    int drawn = 0, lead = -1;
    bool marked = false;
    for (std::size_t at = 0; at < utf8.size();) {
        Color shown = color;
        if (utf8[at] == '&' && at + 1 < utf8.size()) {
            ++at;
            // "&&" is one '&'; the first lone '&' marks the hotkey.
            if (utf8[at] != '&' && !marked) marked = true, shown = hotkeyColor;
        }
        const int cells = PutGlyph(row, column + drawn, utf8, at, shown, width - drawn, lead);
        if (cells < 0) break;
        drawn += cells;
        at += DecodeGlyph(utf8, at).bytes;
    }
    return drawn;
}

void Grid::Fill(int row, int column, int height, int width, char32_t ch, Color color) {
    for (int r = row; r < row + height; ++r)
        for (int c = column; c < column + width; ++c) Put(r, c, ch, color);
}

// Only the frame is drawn, the inside keeps its contents. Below 2 by 2 opposite edges would fall
// on the same cells, so nothing is drawn.
void Grid::Box(int row, int column, int height, int width, Color color, bool doubleLine) {
    if (height < 2 || width < 2) return;
    const BoxCharacters box = BoxSet(doubleLine);
    const int bottom = row + height - 1, right = column + width - 1;
    for (int c = column + 1; c < right; ++c) {
        Put(row, c, box.horizontal, color);
        Put(bottom, c, box.horizontal, color);
    }
    for (int r = row + 1; r < bottom; ++r) {
        Put(r, column, box.vertical, color);
        Put(r, right, box.vertical, color);
    }
    Put(row, column, box.topLeft, color);
    Put(row, right, box.topRight, color);
    Put(bottom, column, box.bottomLeft, color);
    Put(bottom, right, box.bottomRight, color);
}

// The line itself is single; doubleLine describes the frame it joins. The range includes the
// frame's columns: column 5 and width 10 put the tees at 5 and 14.
void Grid::HorizontalLine(int row, int column, int width, Color color, bool doubleLine, bool joinsBox) {
    const BoxCharacters single = BoxSet(false);
    const BoxCharacters chosen = BoxSet(doubleLine);
    for (int c = column; c < column + width; ++c) Put(row, c, single.horizontal, color);
    if (joinsBox && width >= 2) {
        Put(row, column, chosen.teeLeft, color);
        Put(row, column + width - 1, chosen.teeRight, color);
    }
}

std::string Grid::RowText(int row) const {
    std::string text;
    if (row < 0 || row >= rows_) return text;
    for (int c = 0; c < columns_; ++c) {
        const Cell& cell = At(row, c);
        // The left half already gave the whole character, so the row can hold fewer characters
        // than columns.
        if (cell.ch == kWideTail) continue;
        AppendUtf8(text, cell.ch);
        for (const char32_t mark : cell.marks)
            if (mark != 0) AppendUtf8(text, mark);
    }
    return text;
}

std::string WithoutHotkeyMarker(std::string_view text) {
    std::string out;
    // Going byte by byte is sound in UTF-8, where no byte of a longer character equals '&'.
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '&') {
            if (at + 1 < text.size() && text[at + 1] == '&') {
                out += '&';
                ++at;
            }
            continue;
        }
        out += text[at];
    }
    return out;
}

// Covers ASCII, the Latin-1 capitals and the Cyrillic letters U+0410 to U+042F, whose small forms
// lie 0x20 higher; 0xD7 is the multiplication sign and has none. Other characters come back
// unchanged.
char32_t LowerCharacter(char32_t ch) {
    if (ch >= U'A' && ch <= U'Z') return ch - U'A' + U'a';
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 0x20;
    if (ch >= 0x410 && ch <= 0x42F) return ch + 0x20;
    return ch;
}

char32_t HotkeyOf(std::string_view text) {
    for (std::size_t at = 0; at + 1 < text.size();) {
        if (text[at] == '&') {
            if (text[at + 1] == '&') {
                // Both bytes are passed at once, or the second '&' would be taken for a marker: "A
                // && &B" gives 'b', the character HotkeyText colours.
                at += 2;
                continue;
            }
            std::size_t next = at + 1;
            return LowerCharacter(NextCharacter(text, next));
        }
        ++at;
    }
    return 0;
}

}  // namespace quibel::console
