// The editor's window driven key by key: the cursor over wide characters and
// combining marks, search, and a big file shown before it is read whole.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "host/editor.hpp"
#include "platform/files.hpp"
#include "temp_folder.hpp"

namespace quibel::console {
namespace {

using test::TempFolder;

// Runs EditorWindow and ViewerWindow without a terminal: Plain, Typed and Ctrl build keys,
// HandleKey takes them, and Draw paints into a Grid of six rows by forty columns. Drawing is a
// separate step, so a test calls Draw after its keys and before it reads the grid. The title is in
// row 0 and the text starts in row 1, so document line n shows in row n + 1 while nothing is
// scrolled. The big-file tests hand the window a LineSource instead of a document, and follow the
// Load outcome that asks the caller to read the file.
Key Plain(int vk) {
    Key key;
    key.vk = vk;
    return key;
}
Key Typed(char32_t ch) {
    Key key;
    key.ch = ch;
    return key;
}
Key Ctrl(int vk) {
    Key key = Plain(vk);
    key.mods = far::PKF_CONTROL;
    return key;
}

class EditorWindowTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so a system without this locale
    // reports the locale and not wrong columns.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    Grid grid{6, 40};
};

TEST_F(EditorWindowTest, TheCursorStepsOverWideCharactersAndCombiningMarksAsWholeCells) {
    EditorWindow window(TextDocument::FromText("日本e\xCC\x81x\n"), "t");
    // Each step right: the display column the terminal's cursor goes to.
    const int columns[] = {2, 4, 5, 6, 6};
    // 日 and 本 take two columns each, e with its mark takes one and x takes one: 2, 4, 5, 6. The
    // fifth press is at the line's end and stays at 6.
    for (const int column : columns) {
        window.HandleKey(Plain(far::VK_RIGHT));
        window.Draw(grid);
        EXPECT_EQ(grid.cursorColumn, column);
    }
    // CursorColumn counts code points, while grid.cursorColumn counts display columns, hence 5
    // here beside 6 above.
    EXPECT_EQ(window.CursorColumn(), 5);  // five code points: the mark went with its letter
    window.HandleKey(Plain(far::VK_LEFT));
    window.HandleKey(Plain(far::VK_LEFT));
    EXPECT_EQ(window.CursorColumn(), 2);  // back on the e, before its mark
    // Delete takes the letter with its mark; typed CJK lands as a character.
    window.HandleKey(Plain(far::VK_DELETE));
    // The line is now 日本x with the cursor before x, so the new character lands there and the
    // cursor ends at display column 2 + 2 + 2 = 6.
    window.HandleKey(Typed(U'語'));
    window.Draw(grid);
    EXPECT_EQ(window.Document().lines[0], "日本語x");
    EXPECT_EQ(grid.cursorColumn, 6);
    EXPECT_EQ(grid.RowText(1).substr(0, std::string("日本語x").size()), "日本語x");
}

TEST_F(EditorWindowTest, ALongTitleKeepsItsEndBesideTheWholePosition) {
    // With 62 characters it cannot fit in 40 columns, so the ellipsis has to appear.
    const std::string title = "/a/very/long/path/of/folders/down/to/the/file/named/report.txt";
    EditorWindow editor(TextDocument::FromText("x\n"), title);
    editor.Draw(grid);
    const std::unique_ptr<LineSource> text = LineSource::FromText("x\n");
    ViewerWindow viewer(*text, title);
    Grid viewerGrid(6, 40);
    viewer.Draw(viewerGrid);
    for (const std::string& top : {grid.RowText(0), viewerGrid.RowText(0)}) {
        EXPECT_NE(top.find("…"), std::string::npos) << top;
        EXPECT_NE(top.find("report.txt "), std::string::npos) << top;
        EXPECT_NE(top.find("Line 1/1"), std::string::npos) << top;
    }
}

TEST_F(EditorWindowTest, SearchMovesTheCursorToEachMatchAndSaysWhenThereIsNone) {
    EditorWindow window(TextDocument::FromText("alpha\nBeta beta\nalphabet\n"), "t");
    SearchRequest request{"beta", false, false, false};
    ASSERT_TRUE(window.Find(request));
    EXPECT_EQ(window.CursorLine(), 1);
    EXPECT_EQ(window.CursorColumn(), 0);
    window.Draw(grid);
    EXPECT_EQ(grid.At(2, 0).color, Color::EditorFound);
    EXPECT_EQ(grid.At(2, 4).color, Color::EditorText);
    ASSERT_TRUE(window.Find(request));
    EXPECT_EQ(window.CursorColumn(), 5);
    request.wholeWords = true;
    EXPECT_FALSE(window.Find(request));  // "alphabet" holds it, but not as a word
    window.Draw(grid);
    EXPECT_NE(grid.RowText(5).find("Could not find"), std::string::npos) << grid.RowText(5);
    request.backwards = true;
    ASSERT_TRUE(window.Find(request));
    EXPECT_EQ(window.CursorColumn(), 0);
    // From the top, a match right at the cursor is found, the next one after it.
    window.HandleKey(Ctrl(far::VK_HOME));
    const SearchRequest alpha{"alpha", false, false, false};
    ASSERT_TRUE(window.Find(alpha));
    EXPECT_EQ(window.CursorLine(), 0);
    ASSERT_TRUE(window.Find(alpha));
    EXPECT_EQ(window.CursorLine(), 2);
}

TEST_F(EditorWindowTest, ABigFileIsShownUnreadUntilAChangeOrAnUnlockAsksForIt) {
    TempFolder folder;
    std::string text;
    while (text.size() <= kEditorLoadLimit) text += "a line of the big capture\n";
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "big.txt", text).ok());
    auto source = LineSource::OpenFile(folder / "big.txt");
    ASSERT_TRUE(source.ok());
    EditorWindow window(std::move(source.value()), "SVN log");
    window.Draw(grid);
    EXPECT_NE(grid.RowText(1).find("a line of the big capture"), std::string::npos);
    EXPECT_FALSE(window.Loaded());
    // Locked, as the plugin shows its output: unlocking asks first.
    EXPECT_EQ(window.HandleKey(Ctrl('L')), EditorWindow::Outcome::None);
    EXPECT_TRUE(window.Locked());
    EXPECT_EQ(window.HandleKey(Typed(U'x')), EditorWindow::Outcome::None);
    // Load is a request to the caller: the window stays locked until Load() has run and the key is
    // pressed again.
    EXPECT_EQ(window.HandleKey(Ctrl('L')), EditorWindow::Outcome::Load);
    EXPECT_TRUE(window.Locked());
    ASSERT_TRUE(window.Load().ok());
    EXPECT_EQ(window.HandleKey(Ctrl('L')), EditorWindow::Outcome::None);
    EXPECT_FALSE(window.Locked());
    EXPECT_EQ(window.HandleKey(Typed(U'x')), EditorWindow::Outcome::None);
    EXPECT_EQ(window.Document().lines[0], "xa line of the big capture");
    // Each line has the same 26 bytes, so the division gives the line count; the final newline
    // adds no empty line.
    EXPECT_EQ(window.Document().lines.size(), text.size() / std::string("a line of the big capture\n").size());
}

TEST_F(EditorWindowTest, TheFirstChangeToAnUnlockedBigFileAsksToReadItAndChangesNothingYet) {
    TempFolder folder;
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "big.txt", std::string(kEditorLoadLimit + 1, 'z')).ok());
    auto source = LineSource::OpenFile(folder / "big.txt");
    ASSERT_TRUE(source.ok());
    EditorWindow window(std::move(source.value()), "t");
    // The typed x is dropped along with the request, so the document stays unmodified; moving the
    // cursor asks for nothing.
    EXPECT_EQ(window.HandleKey(Typed(U'x')), EditorWindow::Outcome::Load);
    EXPECT_FALSE(window.Modified());
    EXPECT_EQ(window.HandleKey(Ctrl(far::VK_END)), EditorWindow::Outcome::None);
    EXPECT_EQ(window.CursorLine(), 0);
}

}  // namespace
}  // namespace quibel::console
