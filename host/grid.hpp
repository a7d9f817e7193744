// An off-screen grid of character cells that every window draws into; the
// screen output then shows it. Texts are UTF-8 (the plugins' 8-bit texts are
// shown as UTF-8 bytes); host/text_width.hpp says how many cells they take. A
// wide character takes its cell and the next, which holds kWideTail; combining
// marks ride on the cell of the character they mark.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quibel::console {

enum class Color : std::uint8_t {
    PanelText,
    PanelBorder,
    PanelTitle,
    PanelTitleActive,
    PanelHeader,
    PanelCursor,
    PanelSelected,
    PanelSelectedCursor,
    PanelFolder,
    PanelHighlightChanged,    // items with the compressed attribute
    PanelHighlightEncrypted,  // items with the encrypted attribute
    CommandLine,
    KeyBarNumber,
    KeyBarLabel,
    DialogText,
    DialogBox,
    DialogHotkey,
    DialogEdit,
    DialogEditSelected,
    DialogFocus,
    DialogDisabled,
    WarningText,
    WarningBox,
    WarningFocus,
    MenuText,
    MenuBox,
    MenuHotkey,
    MenuCursor,
    MenuCursorHotkey,
    EditorText,
    EditorStatus,
    EditorFound,  // a search match in the viewer and the editor
    DiffFileHeader,
    DiffHunk,
    DiffAdded,
    DiffRemoved,
    Count
};

// The right half of a wide character.
constexpr char32_t kWideTail = 0;

struct Cell {
    char32_t ch = U' ';
    Color color = Color::PanelText;
    std::array<char32_t, 2> marks{};  // combining marks; 0 for none
    bool operator==(const Cell&) const = default;
};

// Decodes one character of UTF-8 at text[at]; advances at. A byte that is not
// UTF-8 gives '?' and advances one byte.
char32_t NextCharacter(std::string_view text, std::size_t& at);
// The number of characters in text (a byte that is not UTF-8 counts one).
int CharacterCount(std::string_view text);
// The byte offset of the character with index count (the size when there are fewer).
std::size_t ByteOffsetOfCharacter(std::string_view text, int count);
void AppendUtf8(std::string& out, char32_t ch);

class Grid {
public:
    Grid() = default;
    Grid(int rows, int columns) { Resize(rows, columns); }

    void Resize(int rows, int columns);
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }

    void Clear(Color color = Color::PanelText);
    const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
    // One character: a wide one takes two cells (a blank at the last column),
    // one the locale cannot show is '?'. Returns the cells it took.
    int Put(int row, int column, char32_t ch, Color color);
    // A cell as it is, for copies of a grid.
    void Set(int row, int column, const Cell& cell);

    // Draws text from (row, column), at most width cells (-1: to the edge),
    // cut between characters. Returns the number of cells drawn.
    int Text(int row, int column, std::string_view utf8, Color color, int width = -1);
    // Text padded with blanks to exactly width cells; a text that does not fit
    // is cut with a '}' in its last cell.
    void TextPadded(int row, int column, std::string_view utf8, Color color, int width);
    // Text with its '&' hotkey marker: the character after '&' gets hotkeyColor.
    int HotkeyText(int row, int column, std::string_view utf8, Color color, Color hotkeyColor, int width = -1);
    void Fill(int row, int column, int height, int width, char32_t ch, Color color);
    void Box(int row, int column, int height, int width, Color color, bool doubleLine);
    void HorizontalLine(int row, int column, int width, Color color, bool doubleLine, bool joinsBox);
    // The row as text (for tests and the benchmark's checks).
    std::string RowText(int row) const;

    // Cursor position for the terminal's own cursor; hidden when row < 0.
    int cursorRow = -1;
    int cursorColumn = 0;

    // Box characters are plain ASCII where the terminal cannot show line drawing.
    static void SetAsciiOnly(bool asciiOnly);

private:
    // Draws one glyph of a text; lead is the column of the text's last
    // character (-1: none yet), which its combining marks join. Returns the
    // cells taken (0 for a mark), -1 when it does not fit in room.
    int PutGlyph(int row, int column, std::string_view text, std::size_t at, Color color, int room, int& lead);
    void AddMark(int row, int column, char32_t mark);
    // Blanks the other half of a wide character that (row, column) cuts in two.
    void SplitWide(int row, int column);
    bool Inside(int row, int column) const { return row >= 0 && column >= 0 && row < rows_ && column < columns_; }
    std::size_t Index(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    }

    int rows_ = 0;
    int columns_ = 0;
    std::vector<Cell> cells_;
};

// Removes the '&' hotkey markers ("&&" stays one '&').
std::string WithoutHotkeyMarker(std::string_view text);
// The hotkey character of a text with a '&' marker, lowercased; 0 for none.
char32_t HotkeyOf(std::string_view text);
char32_t LowerCharacter(char32_t ch);

}  // namespace quibel::console
