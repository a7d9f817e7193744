/*
 * Decodes UTF-8 one glyph at a time and measures, cuts and scrolls text in terminal cells. The
 * measuring functions share one walk: DecodeGlyph gives a character or a single invalid byte,
 * GlyphWidth its cells, and the walk moves on by the glyph's bytes. CutToWidth, KeepEnd and
 * ScrollToCursor are built from those walks, so their cuts fall between glyphs.
 */
#include "host/text_width.hpp"

#include <algorithm>
#include <cwchar>

namespace quibel::console {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

constexpr int kEscapedCells = 4;  // "\\xNN"

}  // namespace

int GlyphWidth(const Glyph& glyph, bool first) {
    // Must come first: ch then holds a raw byte, and CharacterWidth would measure 0xE9 as if it
    // were U+00E9.
    if (glyph.invalid) return kEscapedCells;
    const int width = CharacterWidth(glyph.ch);
    if (width < 0) return 1;
    if (width == 0) return first ? 1 : 0;
    return width;
}

Glyph DecodeGlyph(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1, false};
    std::size_t length = 0;
    char32_t code = 0;
    // The second byte's range rules out overlong forms, surrogates and code
    // points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms, so they match no branch, length stays 0 and
    // the byte is invalid.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    // Only one byte is given up, so decoding resumes at the very next one and a valid character
    // there is kept.
    const Glyph invalid{lead, 1, true};
    if (length == 0 || at + length > text.size()) return invalid;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return invalid;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) return invalid;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
        code = (code << 6) | (byte & 0x3F);
    }
    return {code, length, false};
}

int CharacterWidth(char32_t ch) {
    // Control characters, the tab among them, are settled without asking the locale.
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return -1;
    if (ch < 0x7F) return 1;
    return ::wcwidth(static_cast<wchar_t>(ch));
}

int TextWidth(std::string_view text) {
    int cells = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Glyph glyph = DecodeGlyph(text, at);
        cells += GlyphWidth(glyph, at == 0);
        at += glyph.bytes;
    }
    return cells;
}

std::size_t BytesFitting(std::string_view text, int width) {
    int cells = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Glyph glyph = DecodeGlyph(text, at);
        cells += GlyphWidth(glyph, at == 0);
        // A mark of no width never passes the limit, so it stays with its character. A wide
        // character that only half fits is left out: two of them in width 3 give the bytes of one.
        if (cells > width) return at;
        at += glyph.bytes;
    }
    return text.size();
}

std::size_t BytesBeforeColumn(std::string_view text, int column) {
    int cells = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Glyph glyph = DecodeGlyph(text, at);
        const int width = GlyphWidth(glyph, at == 0);
        // Marks of no width are stepped over even once the column is reached, so the rest never
        // starts with a mark torn from its character.
        if (width > 0 && cells >= column) return at;
        cells += width;
        at += glyph.bytes;
    }
    return text.size();
}

std::string CutToWidth(std::string_view text, int width, std::string_view marker) {
    if (TextWidth(text) <= width) return std::string(text);
    if (width <= 0) return {};
    // One cell is kept for the marker: "abcdefgh" in width 5 becomes "abcd}".
    return std::string(text.substr(0, BytesFitting(text, width - 1))) + std::string(marker);
}

std::string KeepEnd(std::string_view text, int width, std::string_view marker) {
    const int total = TextWidth(text);
    if (total <= width) return std::string(text);
    if (width <= 0) return {};
    // Eight cells in width 5 skip the first 4 and keep the last 4 after the marker. A wide
    // character across the cut is dropped, which leaves the result a cell short.
    return std::string(marker) + std::string(text.substr(BytesBeforeColumn(text, total - (width - 1))));
}

FieldView ScrollToCursor(std::string_view text, int cursor, int width) {
    std::size_t before = 0;
    for (int i = 0; i < cursor && before < text.size(); ++i) before += DecodeGlyph(text, before).bytes;
    const int cursorCells = TextWidth(text.substr(0, before));
    // Scrolls just far enough to put the cursor in the last cell: at cell 12 with width 10 the
    // field starts at column 3 and the cursor shows at 9.
    const std::size_t first = BytesBeforeColumn(text, std::max(0, cursorCells - width + 1));
    return {first, cursorCells - TextWidth(text.substr(0, first))};
}

std::string EscapedByte(unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

}  // namespace quibel::console
