/*
 * Shows grids on a terminal through ncurses and sends it the cells that changed since the last
 * frame. The cells last shown are kept in shown_, and fullRedraw_ overrides the comparison after a
 * resize or after a command had the terminal. Suspend and Resume bracket such a command, switching
 * the key and mouse modes off and on again. When the terminal cannot be opened, screen_ stays null
 * and the drawing and switching methods return without doing anything.
 */
#include "host/curses_output.hpp"

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string>

#ifndef NCURSES_WIDECHAR
// Has to come before curses.h, which declares cchar_t, setcchar and mvadd_wch only when wide
// characters are asked for.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace quibel::console {

namespace {

// xterm's modifyOtherKeys and the mouse's SGR reports, on and off.
constexpr const char* kModesOn = "\x1b[>4;1m\x1b[?1000h\x1b[?1006h";
// Also part of the reset string stored for a crash, so a mode added to kModesOn needs its
// counterpart here.
constexpr const char* kModesOff = "\x1b[?1006l\x1b[?1000l\x1b[>4;0m";

// The bright flag is no colour of its own: Show turns it into A_BOLD.
struct ColorSpec {
    short foreground, background;
    bool bright;
};

// The blue-panel scheme.
ColorSpec SpecOf(Color color) {
    switch (color) {
        case Color::PanelText: return {COLOR_CYAN, COLOR_BLUE, true};
        case Color::PanelBorder: return {COLOR_CYAN, COLOR_BLUE, true};
        case Color::PanelTitle: return {COLOR_CYAN, COLOR_BLUE, true};
        case Color::PanelTitleActive: return {COLOR_BLACK, COLOR_CYAN, false};
        case Color::PanelHeader: return {COLOR_YELLOW, COLOR_BLUE, true};
        case Color::PanelCursor: return {COLOR_BLACK, COLOR_CYAN, false};
        case Color::PanelSelected: return {COLOR_YELLOW, COLOR_BLUE, true};
        case Color::PanelSelectedCursor: return {COLOR_YELLOW, COLOR_CYAN, true};
        case Color::PanelFolder: return {COLOR_WHITE, COLOR_BLUE, true};
        case Color::PanelHighlightChanged: return {COLOR_GREEN, COLOR_BLUE, true};
        case Color::PanelHighlightEncrypted: return {COLOR_MAGENTA, COLOR_BLUE, true};
        case Color::CommandLine: return {COLOR_WHITE, COLOR_BLACK, false};
        case Color::KeyBarNumber: return {COLOR_WHITE, COLOR_BLACK, false};
        case Color::KeyBarLabel: return {COLOR_BLACK, COLOR_CYAN, false};
        case Color::DialogText: return {COLOR_BLACK, COLOR_WHITE, false};
        case Color::DialogBox: return {COLOR_BLACK, COLOR_WHITE, false};
        case Color::DialogHotkey: return {COLOR_BLUE, COLOR_WHITE, false};
        case Color::DialogEdit: return {COLOR_BLACK, COLOR_CYAN, false};
        case Color::DialogEditSelected: return {COLOR_WHITE, COLOR_BLACK, true};
        case Color::DialogFocus: return {COLOR_BLACK, COLOR_CYAN, false};
        // Differs from DialogText only in being bold.
        case Color::DialogDisabled: return {COLOR_BLACK, COLOR_WHITE, true};
        case Color::WarningText: return {COLOR_WHITE, COLOR_RED, true};
        case Color::WarningBox: return {COLOR_WHITE, COLOR_RED, true};
        case Color::WarningFocus: return {COLOR_BLACK, COLOR_WHITE, false};
        case Color::MenuText: return {COLOR_WHITE, COLOR_CYAN, true};
        case Color::MenuBox: return {COLOR_WHITE, COLOR_CYAN, true};
        case Color::MenuHotkey: return {COLOR_YELLOW, COLOR_CYAN, true};
        case Color::MenuCursor: return {COLOR_WHITE, COLOR_BLACK, true};
        case Color::MenuCursorHotkey: return {COLOR_YELLOW, COLOR_BLACK, true};
        case Color::EditorText: return {COLOR_CYAN, COLOR_BLUE, true};
        case Color::EditorStatus: return {COLOR_BLACK, COLOR_CYAN, false};
        case Color::EditorFound: return {COLOR_WHITE, COLOR_BLACK, true};
        case Color::DiffFileHeader: return {COLOR_WHITE, COLOR_BLUE, true};
        case Color::DiffHunk: return {COLOR_YELLOW, COLOR_BLUE, true};
        case Color::DiffAdded: return {COLOR_GREEN, COLOR_BLUE, true};
        case Color::DiffRemoved: return {COLOR_RED, COLOR_BLUE, true};
        case Color::Count: break;
    }
    // Reached for Count and for a value without a case, so a colour missing above is drawn white
    // on black.
    return {COLOR_WHITE, COLOR_BLACK, false};
}

void SetUpColors() {
    if (!has_colors()) return;
    start_color();
    for (int index = 0; index < static_cast<int>(Color::Count); ++index) {
        const ColorSpec colorSpec = SpecOf(static_cast<Color>(index));
        // Pair 0 belongs to curses as the default pair, hence the shift by one. Show adds the same
        // 1 when it picks a pair, so the two must change together.
        init_pair(static_cast<short>(index + 1), colorSpec.foreground, colorSpec.background);
    }
}

}  // namespace

namespace {

// A capability's string, "" when the terminal has none.
std::string Capability(const char* name) {
    const char* value = tigetstr(name);
    // tigetstr answers null for a capability the terminal lacks and -1 for a name that is no
    // string capability; neither may be read as text. It works only once newterm has loaded the
    // terminal's description.
    return value && value != reinterpret_cast<const char*>(-1) ? value : "";
}

}  // namespace

CursesOutput::CursesOutput(std::FILE* out, std::FILE* in) : out_(out) {
    // The terminal's modes before ncurses changes them: what a crash puts back.
    const bool restorable = platform::RememberTerminalModes(fileno(in)).ok();
    // Our own short ESC delay applies; ncurses never reads the keyboard here.
    SCREEN* screen = newterm(nullptr, out, in);
    // IsOpen then reports false, and the destructor has nothing to undo.
    if (!screen) return;
    screen_ = screen;
    set_term(screen);
    if (restorable) {
        // The terminal modes' end, then the normal attributes, cursor and screen.
        const std::string reset =
            std::string(kModesOff) + Capability("sgr0") + Capability("cnorm") + Capability("rmcup");
        (void)platform::RestoreTerminalOnCrash(fileno(out), reset);
    }
    // In raw mode Ctrl+C and Ctrl+Z arrive as bytes instead of raising signals, so they can serve
    // as ordinary keys.
    raw();
    noecho();
    // Keeps Enter a carriage return on input, distinct from a line feed.
    nonl();
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    SetUpColors();
    // MB_CUR_MAX follows the current locale, so the program has to set its locale before this
    // object is built. A single-byte locale makes the grid ASCII only.
    unicode_ = MB_CUR_MAX > 1;
    Grid::SetAsciiOnly(!unicode_);
    EnableTerminalModes(true);
}

CursesOutput::~CursesOutput() {
    if (!screen_) return;
    platform::SetTerminalTaken(false);
    EnableTerminalModes(false);
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
}

void CursesOutput::EnableTerminalModes(bool on) {
    // xterm's modifyOtherKeys (tmux passes it with extended-keys): chords such
    // as Ctrl+Enter arrive as CSI 27;m;k~. Mouse presses, releases and the
    // wheel arrive as SGR reports (CSI < b;x;y M), which have no size limit.
    std::fputs(on ? kModesOn : kModesOff, out_);
    // These bytes go around ncurses' own output, so they are flushed at once to keep their place
    // before whatever is written next.
    std::fflush(out_);
    platform::SetTerminalTaken(on);
}

platform::TerminalSize CursesOutput::Size() {
    // A usual size lets the console build a usable grid without a terminal.
    if (!screen_) return {24, 80};
    return {LINES, COLS};
}

void CursesOutput::Resized() {
    if (!screen_) return;
    // resizeterm updates LINES and COLS, which Size returns, so Resized has to run before Size is
    // asked. If the query fails the old size stays.
    if (auto size = platform::QueryTerminalSize(fileno(out_))) resizeterm(size->rows, size->columns);
    fullRedraw_ = true;
}

void CursesOutput::Show(const Grid& grid) {
    if (!screen_) return;
    // The copy needs the grid's dimensions before any cell can be compared with it.
    if (shown_.Rows() != grid.Rows() || shown_.Columns() != grid.Columns()) {
        shown_.Resize(grid.Rows(), grid.Columns());
        fullRedraw_ = true;
    }
    // The grid and the screen can differ in size for a moment; only the part they share is drawn.
    const int rows = std::min(grid.Rows(), LINES), columns = std::min(grid.Columns(), COLS);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Cell& cell = grid.At(row, column);
            if (!fullRedraw_ && shown_.At(row, column) == cell) continue;
            shown_.Set(row, column, cell);
            // The terminal fills the right half of a wide character itself.
            if (cell.ch == kWideTail) continue;
            const ColorSpec colorSpec = SpecOf(cell.color);
            // Room for the base character, its combining marks and the closing zero that setcchar
            // needs.
            wchar_t text[std::tuple_size_v<decltype(cell.marks)> + 2] = {};
            text[0] = static_cast<wchar_t>(unicode_ || cell.ch < 0x80 ? cell.ch : U'?');
            for (std::size_t i = 0; unicode_ && i < cell.marks.size(); ++i)
                text[i + 1] = static_cast<wchar_t>(cell.marks[i]);
            cchar_t character;
            setcchar(&character, text, colorSpec.bright ? A_BOLD : A_NORMAL,
                     static_cast<short>(static_cast<int>(cell.color) + 1), nullptr);
            mvadd_wch(row, column, &character);
        }
    }
    // Makes the next refresh clear the terminal and paint everything, even where ncurses believes
    // the cells are already right.
    if (fullRedraw_) clearok(stdscr, TRUE);
    fullRedraw_ = false;
    if (grid.cursorRow >= 0 && grid.cursorRow < rows) {
        curs_set(1);
        // A cursor column past the right edge is held on the last column, while a row outside the
        // screen hides the cursor.
        move(grid.cursorRow, std::min(grid.cursorColumn, columns - 1));
    } else {
        curs_set(0);
    }
    refresh();
}

void CursesOutput::Suspend() {
    if (!screen_) return;
    EnableTerminalModes(false);
    // Leaves the curses screen, so the command writes to the normal one; Resume restores the modes
    // saved by ncurses.
    endwin();
}

void CursesOutput::Resume() {
    if (!screen_) return;
    // Raw mode again, but the screen stays as the command left it until the
    // next frame is shown (the user reads the output first).
    reset_prog_mode();
    EnableTerminalModes(true);
    // The command may have overwritten any cell, so shown_ no longer tells what is on the screen.
    fullRedraw_ = true;
}

}  // namespace quibel::console
