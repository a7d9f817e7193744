#include "host/grid.hpp"

#include <algorithm>

namespace quibel::console {

namespace {

bool asciiOnlyBoxes = false;

struct BoxCharacters {
    char32_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight, teeLeft, teeRight;
};

BoxCharacters BoxSet(bool doubleLine) {
    if (asciiOnlyBoxes) return {U'-', U'|', U'+', U'+', U'+', U'+', U'+', U'+'};
    if (doubleLine) return {U'═', U'║', U'╔', U'╗', U'╚', U'╝', U'╟', U'╢'};
    return {U'─', U'│', U'┌', U'┐', U'└', U'┘', U'├', U'┤'};
}

}  // namespace

void Grid::SetAsciiOnly(bool asciiOnly) { asciiOnlyBoxes = asciiOnly; }

char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return U'?';
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80) {
            ++at;
            return U'?';
        }
        code = (code << 6) | (c & 0x3F);
    }
    at += length;
    return code;
}

int CharacterCount(std::string_view text) {
    int count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) NextCharacter(text, at);
    return count;
}

std::size_t ByteOffsetOfCharacter(std::string_view text, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count && at < text.size(); ++i) NextCharacter(text, at);
    return at;
}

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

void Grid::Resize(int rows, int columns) {
    rows_ = std::max(rows, 0);
    columns_ = std::max(columns, 0);
    cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), Cell{});
}

void Grid::Clear(Color color) {
    std::fill(cells_.begin(), cells_.end(), Cell{U' ', color});
    cursorRow = -1;
}

void Grid::Put(int row, int column, char32_t ch, Color color) {
    if (!Inside(row, column)) return;
    // Control characters would move the terminal's cursor.
    if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) ch = U'?';
    cells_[Index(row, column)] = Cell{ch, color};
}

int Grid::Text(int row, int column, std::string_view utf8, Color color, int width) {
    if (width < 0) width = columns_ - column;
    int drawn = 0;
    for (std::size_t at = 0; at < utf8.size() && drawn < width;) {
        char32_t ch = NextCharacter(utf8, at);
        if (ch == U'\t') ch = U' ';
        Put(row, column + drawn, ch, color);
        ++drawn;
    }
    return drawn;
}

void Grid::TextPadded(int row, int column, std::string_view utf8, Color color, int width) {
    const int drawn = Text(row, column, utf8, color, width);
    for (int i = drawn; i < width; ++i) Put(row, column + i, U' ', color);
}

int Grid::HotkeyText(int row, int column, std::string_view utf8, Color color, Color hotkeyColor, int width) {
    if (width < 0) width = columns_ - column;
    int drawn = 0;
    bool marked = false;
    for (std::size_t at = 0; at < utf8.size() && drawn < width;) {
        const char32_t ch = NextCharacter(utf8, at);
        if (ch == U'&' && !marked && at < utf8.size() && utf8[at] != '&') {
            marked = true;
            const char32_t hot = NextCharacter(utf8, at);
            Put(row, column + drawn++, hot, hotkeyColor);
            continue;
        }
        if (ch == U'&' && at < utf8.size() && utf8[at] == '&') ++at;
        Put(row, column + drawn++, ch, color);
    }
    return drawn;
}

void Grid::Fill(int row, int column, int height, int width, char32_t ch, Color color) {
    for (int r = row; r < row + height; ++r)
        for (int c = column; c < column + width; ++c) Put(r, c, ch, color);
}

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
    for (int c = 0; c < columns_; ++c) AppendUtf8(text, At(row, c).ch);
    return text;
}

std::string WithoutHotkeyMarker(std::string_view text) {
    std::string out;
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
