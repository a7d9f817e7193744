// The viewer's and the editor's search, big files, and wide names in the
// panels, as the terminal shows them.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include "console_session.hpp"
#include "platform/files.hpp"

namespace {

using namespace quibel::console::test;

// Lines "row N", with two lines that hold the word the tests look for.
std::string RowsWithTargets() {
    std::string text;
    // Each row ends in a newline, and the tests expect 3000 lines in all, so that newline must not
    // count as an extra empty line. "row 2500 " takes nine characters, which puts the first match
    // in column 10; "row 2800 the " takes thirteen, which puts the second in column 14.
    for (int i = 1; i <= 3000; ++i) {
        text += "row " + std::to_string(i);
        if (i == 2500) text += " target one";
        if (i == 2800) text += " the TARGET two";
        text += "\n";
    }
    return text;
}

// The cell columns of the box and separator characters of a captured line,
// and its width, by the locale's tables as the terminal counts them.
struct LineLayout {
    // Zero-based cells, left to right, so two lines whose lists are equal have their borders
    // exactly under each other.
    std::vector<int> borders;
    int width = 0;
};

LineLayout LayoutOf(const std::string& line) {
    LineLayout layout;
    std::mbstate_t state{};
    const char* at = line.data();
    const char* const end = at + line.size();
    while (at < end) {
        wchar_t ch = 0;
        const std::size_t used = std::mbrtowc(&ch, at, static_cast<std::size_t>(end - at), &state);
        // mbrtowc gives 0 for a null character and, for a broken or cut-off sequence, values near
        // the top of size_t, which exceed any remaining length. Either way the layout stops at
        // what was measured so far.
        if (used == 0 || used > static_cast<std::size_t>(end - at)) break;
        // Recorded before the width grows, so the column is where the border character starts.
        if (ch == L'║' || ch == L'│') layout.borders.push_back(layout.width);
        // A wide character adds two cells and a combining mark none; wcwidth's -1 for an
        // unprintable character is raised to 0 so that it can't pull later columns back.
        layout.width += std::max(0, ::wcwidth(ch));
        at += used;
    }
    return layout;
}

// The first line of the screen that holds the text, without its newline. When the text is absent
// the result is empty, which LayoutOf turns into no borders and width 0, so a comparison with a
// real line fails.
std::string LineHolding(const std::string& screen, const std::string& text) {
    const std::size_t at = screen.find(text);
    if (at == std::string::npos) return {};
    const std::size_t start = screen.rfind('\n', at);
    const std::size_t stop = screen.find('\n', at);
    // On the first line start is npos, and the unsigned arithmetic still works out: with stop at
    // 20, 20 - npos - 1 wraps round to 20, the whole line.
    return screen.substr(start == std::string::npos ? 0 : start + 1,
                         stop == std::string::npos ? std::string::npos : stop - start - 1);
}

// The foreground colour (30..37, 39 the terminal's own) in effect where text
// first shows on a screen captured with its escape sequences; -1 when the
// text is not there.
int ForegroundAt(const std::string& screen, const std::string& text) {
    // The text has to stand unbroken in the capture: an escape sequence in the middle of it would
    // make it count as missing.
    const std::size_t at = screen.find(text);
    if (at == std::string::npos) return -1;
    int foreground = 39;
    // Replays the colour sequences from the top of the screen up to the text, since a colour set
    // on an earlier line stays in effect until it is changed. When no sequence is left, find gives
    // npos, which is never below at.
    for (std::size_t escape = screen.find("\x1b[", 0); escape < at; escape = screen.find("\x1b[", escape + 1)) {
        const std::size_t end = screen.find('m', escape);
        if (end == std::string::npos || end > at) break;
        std::string codes = screen.substr(escape + 2, end - escape - 2);
        // The <= lets an empty list run once, so a bare "\x1b[m" is read as code 0, the reset. For
        // "1;33" the first pass changes nothing and the second sets 33.
        for (std::size_t from = 0; from <= codes.size();) {
            std::size_t stop = codes.find(';', from);
            if (stop == std::string::npos) stop = codes.size();
            const int code = stop > from ? std::atoi(codes.substr(from, stop - from).c_str()) : 0;
            // Leaves only this sequence's codes. Reading on through "38;5;33" would take the 33
            // for yellow.
            if (code == 38) break;  // a colour by number: none of ours
            if (code == 0 || code == 39) foreground = 39;
            if (code >= 30 && code <= 37) foreground = code;
            from = stop + 1;
        }
    }
    return foreground;
}

class TextE2E : public ConsoleE2E {
protected:
    // mbrtowc and wcwidth in LayoutOf follow the process's locale; without a UTF-8 one the
    // multibyte names and borders could not be decoded.
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
        ConsoleE2E::SetUp();
    }

    // Starts on a folder holding one file, with the cursor on it.
    void StartOnFile(const std::string& name, const std::string& text) {
        (void)platform::MakeFolder(folder / "text");
        ASSERT_TRUE(platform::WriteFileAtomically(folder / ("text/" + name), text).ok());
        session.Start(folder / "text");
        ASSERT_SCREEN(session, name);
        session.Keys("Down");
    }

    // Serves the viewer and the editor alike. It waits for the prompt before typing, so the text
    // goes into the dialog, and for its end, so that later keys and screen checks don't meet the
    // dialog instead.
    void Search(const std::string& text) {
        session.Keys("F7");
        ASSERT_SCREEN(session, "Search for");
        session.Type(text);
        session.Keys("Enter");
        ASSERT_TRUE(session.WaitUntilGone("Search for")) << session.Screen();
    }
};

TEST_F(TextE2E, TheViewerFindsTheTextShowsItsLineAndFindsTheNextWithShiftF7) {
    StartOnFile("rows.txt", RowsWithTargets());
    session.Keys("F3");
    ASSERT_SCREEN(session, "View: ");
    Search("target");
    EXPECT_SCREEN(session, "row 2500 target one");
    EXPECT_SCREEN(session, "Line 2500/3000");
    session.Keys("S-F7");  // ignoring case by default: TARGET matches
    EXPECT_SCREEN(session, "row 2800 the TARGET two");
    EXPECT_SCREEN(session, "Line 2800/3000");
    // The second match is the last one, and the search does not wrap round to row 2500.
    session.Keys("C-x F7");  // Shift+F7 through the prefix fallback
    EXPECT_SCREEN(session, "Could not find the string \"target\"");
    // Back at the top, the same search finds the first match again.
    session.Keys("C-Home");
    ASSERT_SCREEN(session, "Line 1/3000");
    session.Keys("S-F7");
    EXPECT_SCREEN(session, "row 2500 target one");
    EXPECT_SCREEN(session, "Line 2500/3000");
    session.Keys("Escape");
    EXPECT_TRUE(session.WaitUntilGone("View: "));
}

TEST_F(TextE2E, TheEditorSearchPutsTheCursorOnTheMatchForwardsAndInReverse) {
    StartOnFile("rows.txt", RowsWithTargets());
    session.Keys("F4");
    ASSERT_SCREEN(session, "Line 1/3000");
    Search("target");
    EXPECT_SCREEN(session, "Line 2500/3000 Col 10");
    session.Keys("S-F7");
    EXPECT_SCREEN(session, "Line 2800/3000 Col 14");
    // Case sensitive and in reverse: the search goes back past "TARGET".
    session.Keys("F7");
    ASSERT_SCREEN(session, "Search for");
    // No text is typed: the dialog still holds "target" from the search before.
    session.Keys("M-c M-v Enter");  // Alt+letter toggles a checkbox
    EXPECT_SCREEN(session, "Line 2500/3000 Col 10");
}

TEST_F(TextE2E, CjkEmojiAndCombiningNamesKeepThePanelBordersInPlace) {
    (void)platform::MakeFolder(folder / "wide");
    // These cover plain ASCII, double-width characters, an emoji outside the basic plane, an e
    // with a combining accent, and a name too long for its column. The accented name is two
    // literals because the c of "cole" is a hex digit and would otherwise join the \x81 escape.
    const std::vector<std::string> names = {
        "plain.txt", "日本語.txt", "\xF0\x9F\x98\x80-smile.txt",
        "e\xCC\x81"
        "cole.txt",
        "長い名前の長い名前の長い名前の長い名前の長い名前の長い名前の長い名前の長い名前.txt"};
    for (const std::string& name : names)
        ASSERT_TRUE(platform::WriteFileAtomically(folder / ("wide/" + name), "x").ok()) << name;
    session.Start(folder / "wide");
    ASSERT_SCREEN(session, "plain.txt");
    // The first pass checks the panel as first drawn, the second after the cursor has moved over
    // the names and the panel was reread.
    for (int pass = 0; pass < 2; ++pass) {
        const std::string screen = session.Screen();
        // The ASCII name's line sets the standard, as each of its characters takes one cell.
        const LineLayout reference = LayoutOf(LineHolding(screen, "plain.txt"));
        ASSERT_GE(reference.borders.size(), 4u) << screen;
        // Two names are looked up by their ASCII tails and the long one by its beginning, because
        // its end is cut off in the panel.
        for (const char* shown : {"日本語.txt", "-smile.txt", "cole.txt", "長い名前"}) {
            const LineLayout layout = LayoutOf(LineHolding(screen, shown));
            EXPECT_EQ(layout.borders, reference.borders) << shown << "\n" << screen;
            EXPECT_EQ(layout.width, ConsoleSession::kColumns) << shown << "\n" << screen;
        }
        // The long name is cut with the marker at a character boundary.
        EXPECT_NE(LineHolding(screen, "長い名前").find("}"), std::string::npos) << screen;
        // The cursor passes over every name, and the screen stays whole after it.
        session.Keys("Down Down Down Down Down Down");
        session.Keys("C-r");
    }
}

TEST_F(TextE2E, TypedCjkIsDrawnWhereTheCursorSaysAndSavedAsTyped) {
    StartOnFile("cjk.txt", "old\n");
    session.Keys("F4");
    ASSERT_SCREEN(session, "Line 1/1");
    session.Type("日本語x");
    // Col counts characters, not cells: after three wide characters and the x the cursor is at the
    // fifth, while the terminal's own column below is 3 * 2 + 1 = 7, counted from zero.
    EXPECT_SCREEN(session, "Line 1/1 Col 5");
    EXPECT_SCREEN(session, "\n日本語xold\n");
    EXPECT_EQ(session.Cursor(), "7,1");  // three wide characters and the x
    session.Keys("Left Left");           // back over x and one wide character
    session.Type("y");
    EXPECT_SCREEN(session, "\n日本y語xold\n");
    // Going back over the x and one wide character leads from cell 7 to 4, and the y moves it on
    // to 5.
    EXPECT_EQ(session.Cursor(), "5,1");
    session.Keys("F2");
    EXPECT_SCREEN(session, "Saved");
    EXPECT_EQ(platform::ReadWholeFile(folder / "text/cjk.txt").value(), "日本y語xold\n");
}

TEST_F(TextE2E, ABigFileOpensLockedInTheEditorAndIsReadWholeOnlyWhenUnlocked) {
    std::string text = "first line of the big file\n";
    while (text.size() < (12 << 20)) text += "another line of the capture, long enough to fill it up\n";
    text += "the very last line\n";
    StartOnFile("big.txt", text);
    session.Keys("F4");
    ASSERT_SCREEN(session, "first line of the big file");
    session.Keys("C-l");
    EXPECT_SCREEN(session, "Locked");
    session.Keys("C-End");
    // The end can be reached while the file is still locked, before the question about reading all
    // of it.
    EXPECT_SCREEN(session, "the very last line");
    session.Keys("C-l");
    ASSERT_SCREEN(session, "Read all of it to edit it?");
    session.Keys("Enter");
    EXPECT_SCREEN(session, "Unlocked");
    session.Type("x");
    // The x stands before the last line, so unlocking kept the cursor where Ctrl+End had put it.
    EXPECT_SCREEN(session, "xthe very last line");
    session.Keys("Escape");
    ASSERT_SCREEN(session, "has been modified");
    session.Keys("n");
    ASSERT_TRUE(session.WaitUntilGone("has been modified"));
    // The edit was declined, so the file must still match the generated text byte for byte.
    EXPECT_EQ(platform::ReadWholeFile(folder / "text/big.txt").value(), text);
}

TEST_F(TextE2E, TheDifferencesAreShownInColourInTheEditorAndTheViewer) {
    ASSERT_TRUE(platform::WriteFileAtomically(workingCopy + "/notes.txt", "first line\n2nd line\nthird line\n").ok());
    session.Start(workingCopy);
    ASSERT_SCREEN(session, "README.txt");
    OpenOperationsMenu();
    session.Keys("d");
    ASSERT_SCREEN(session, "Compare");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Index: README.txt");
    session.Keys("C-End");  // notes.txt comes last
    ASSERT_SCREEN(session, "-second line");
    // The values are the terminal's foreground codes, as ForegroundAt returns them.
    constexpr int kWhite = 37, kYellow = 33, kGreen = 32, kRed = 31, kPlain = 36;
    struct Expected {
        const char* text;
        int colour;
    };
    // Taken only after the last hunk is on the screen. The "---" and "+++" headers must be white,
    // although they start with the same characters as removed and added lines.
    const std::string editor = session.ColouredScreen();
    for (const Expected& line :
         {Expected{"Index: notes.txt", kWhite}, Expected{"--- notes.txt", kWhite}, Expected{"+++ notes.txt", kWhite},
          Expected{"@@ -1,3 +1,3 @@", kYellow}, Expected{"-second line", kRed}, Expected{"+2nd line", kGreen},
          Expected{" first line", kPlain}})
        EXPECT_EQ(ForegroundAt(editor, line.text), line.colour) << line.text << "\n" << editor;
    session.Keys("F6");
    ASSERT_SCREEN(session, "View: ");
    const std::string viewer = session.ColouredScreen();
    for (const Expected& line : {Expected{"Index: README.txt", kWhite}, Expected{"@@ -2,3 +2,4 @@", kYellow},
                                 Expected{"+A changed README.", kGreen}, Expected{" A small project", kPlain}})
        EXPECT_EQ(ForegroundAt(viewer, line.text), line.colour) << line.text << "\n" << viewer;
}

TEST_F(TextE2E, TextThatIsNoDiffKeepsItsOneColourThoughItsLinesStartLikeADiffs) {
    // The lines imitate a diff's headers and changes, but there is no "@@" line among them. All
    // must have 36, the colour that context lines have in a real diff.
    StartOnFile("notes.txt", "Index: of the book\n--- a rule\n+++ more\n+ one\n- two\nplain\n");
    session.Keys("F3");
    ASSERT_SCREEN(session, "View: ");
    const std::string screen = session.ColouredScreen();
    for (const char* text : {"Index: of the book", "--- a rule", "+++ more", "+ one", "- two", "plain"})
        EXPECT_EQ(ForegroundAt(screen, text), 36) << text << "\n" << screen;
}

TEST_F(TextE2E, TheViewerFromThePluginsEditorCarriesItsTitleNotTheCapturePath) {
    ShowTheLog();
    session.Keys("F6");
    // The title has to be there before the path is looked for; on a screen captured too early, the
    // path's absence would prove nothing.
    ASSERT_SCREEN(session, "View: SVN log");
    EXPECT_EQ(session.Screen().find(folder.Path()), std::string::npos) << session.Screen();
}

}  // namespace
