// Lines read on demand from a file, and the search over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <cerrno>

#include "host/editor.hpp"
#include "host/line_source.hpp"
#include "host/text_search.hpp"
#include "host/text_view.hpp"
#include "platform/files.hpp"
#include "platform/posix/system_calls.hpp"
#include "temp_folder.hpp"

namespace quibel::console {
namespace {

using test::TempFolder;

// Positions are byte offsets, not letters. In "aПРИВЕТ привет" the second word starts at 14: one
// byte for the a, twelve for six two-byte letters, one for the blank.
struct SearchCase {
    const char* text;
    const char* needle;
    bool matchCase, wholeWords, backwards;
    std::uint64_t from;
    long long expected;  // -1: none
};

TEST(TextSearch, FindsAsTheOptionsSay) {
    // Whole words treat '_' and digits as part of a word: in "a_two two2 two" the matches at 2 and
    // 6 are passed over and the one at 11 is found.
    const SearchCase cases[] = {
        {"one Two two", "two", true, false, false, 0, 8},
        {"one Two two", "two", false, false, false, 0, 4},
        {"one Two two", "TWO", false, false, false, 5, 8},
        {"twofold two", "two", false, true, false, 0, 8},
        {"a_two two2 two", "two", false, true, false, 0, 11},
        {"x-two", "-two", false, true, false, 0, 1},      // '-' needs no boundary before it
        {"über über", "ber", false, true, false, 0, -1},  // non-ASCII letters are part of the word
        {"abc abc abc", "abc", true, false, true, 8, 4},  // backwards: the last one starting before from
        {"abc abc abc", "abc", true, false, true, 0, -1},
        {"abc", "abcd", true, false, false, 0, -1},
        {"", "a", true, false, false, 0, -1},
        {"aaaa", "aa", true, false, false, 1, 1},
        {"xÜBER über", "über", false, false, false, 0, 1},  // letters beyond ASCII ignore their case too
        {"xÜBER über", "über", true, false, false, 0, 7},
        {"ПРИВЕТ привет", "привет", false, false, false, 0, 0},
        {"aПРИВЕТ привет", "привет", false, true, false, 0, 14},
    };
    for (const SearchCase& c : cases) {
        const Matcher matcher(SearchRequest{c.needle, c.matchCase, c.wholeWords, c.backwards});
        const std::unique_ptr<LineSource> source = LineSource::FromText(c.text);
        const auto found = source->Find(matcher, c.from, c.backwards);
        // Find returns an empty optional when nothing matches; it becomes -1 so that one signed
        // column can hold both outcomes.
        EXPECT_EQ(found ? static_cast<long long>(*found) : -1, c.expected) << c.text << " / " << c.needle;
    }
}

// Lines of different lengths, numbered, so each line says which it is.
std::string NumberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.') + "\n";
    return text;
}

class LineSourceFile : public ::testing::Test {
protected:
    // Returns null when the file cannot be opened, so callers assert on the result before using
    // it. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    std::unique_ptr<LineSource> Open(const std::string& text) {
        EXPECT_TRUE(platform::WriteFileAtomically(folder / "text.txt", text).ok());
        auto source = LineSource::OpenFile(folder / "text.txt");
        EXPECT_TRUE(source.ok());
        return source ? std::move(source.value()) : nullptr;
    }
    // Tests replace pread in a table shared by the whole process. Putting the default table back
    // here keeps a counting or failing pread out of the next test, even when an ASSERT ended this
    // one early.
    void TearDown() override { platform::posix::Sys() = platform::posix::SystemCalls{}; }
    TempFolder folder;
};

// Kept outside the test so that the replacement pread, a lambda without captures, can reach it.
int preadCalls = 0;

TEST_F(LineSourceFile, ARedrawReadsNoLineAgainHoweverLongItIs) {
    // The middle line is 12 << 20, or 12,582,912, bytes long, far more than one row of the grid
    // can show.
    auto source = Open("short\n" + std::string(12 << 20, 'x') + "\nafter\n");
    ASSERT_TRUE(source);
    ViewerWindow window(*source, "t");
    Grid grid(10, 80);
    window.Draw(grid);
    // Row 0 is the title, so the three lines stand in rows 1 to 3: the long line takes one row and
    // does not wrap.
    EXPECT_NE(grid.RowText(3).find("after"), std::string::npos) << grid.RowText(3);
    // The first draw has to find the line ends and may read as much as it needs; only the second
    // draw is counted.
    preadCalls = 0;
    platform::posix::Sys().pread = [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
        ++preadCalls;
        return ::pread(fd, buffer, count, offset);
    };
    window.Draw(grid);
    // Two reads leave no room for going through the long line piece by piece again.
    EXPECT_LE(preadCalls, 2);
    EXPECT_EQ(source->LineOfOffset(source->Size() - 2), 2);
}

TEST_F(LineSourceFile, AReadErrorStopsTheTextWhereItHappenedAndTheViewerSaysSo) {
    auto source = Open(NumberedLines(60000));  // about 3.5 MB
    ASSERT_TRUE(source);
    // Reads that stay within the first kPieceBytes work and any that reach past it fail with EIO,
    // so the error falls at a known place in the file.
    platform::posix::Sys().pread = [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
        if (offset + static_cast<off_t>(count) > static_cast<off_t>(LineSource::kPieceBytes)) {
            errno = EIO;
            return -1;
        }
        return ::pread(fd, buffer, count, offset);
    };
    EXPECT_EQ(source->Line(10), "line 10..........");
    // Counting needs the whole file, so this call runs into the error. It still returns the number
    // of lines found before it, which is why the result lies between 0 and 60000.
    const std::int64_t lines = source->LineCount();
    EXPECT_TRUE(source->ReadFailed());
    EXPECT_FALSE(source->Complete());
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 60000);
    const auto all = source->ReadAll();
    ASSERT_FALSE(all.ok());
    // ReadAll must hand on the errno of the failed read rather than return a shortened text as if
    // it were whole.
    EXPECT_EQ(all.error().code, EIO);
    ViewerWindow window(*source, "t");
    Grid grid(10, 80);
    window.Draw(grid);
    // The last of the grid's ten rows, below the eight rows of text, carries the message.
    EXPECT_NE(grid.RowText(9).find("could not be read"), std::string::npos) << grid.RowText(9);
}

TEST_F(LineSourceFile, ABigFileOpensWithoutBeingReadAndItsLinesComeAsTheViewReachesThem) {
    // About 12 MB: many pieces and many checkpoints.
    constexpr int kLines = 200000;
    const std::string text = NumberedLines(kLines);
    auto source = Open(text);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Size(), text.size());
    EXPECT_EQ(source->Line(0), "line 0");
    EXPECT_FALSE(source->Complete());
    EXPECT_LT(source->KnownLines(), kLines / 2) << "the first screen read far more than it shows";
    // Lines on both sides of checkpoints and pieces, in any order.
    for (const int line : {150001, 1023, 1024, 1025, 99999, 0, kLines - 1}) {
        const std::string expected =
            "line " + std::to_string(line) + std::string(static_cast<std::size_t>(line % 97), '.');
        // Starting at 150001 and then going back to 1023 checks that lines already passed are
        // found again from what was indexed on the way.
        EXPECT_EQ(source->Line(line), expected) << line;
    }
    EXPECT_EQ(source->LineCount(), kLines);
    // Lines count from zero, so kLines is the first one past the end. Asking for it gives an empty
    // text, not an error.
    EXPECT_FALSE(source->HasLine(kLines));
    EXPECT_EQ(source->Line(kLines), "");
    EXPECT_EQ(source->LineOfOffset(source->LineStart(123456) + 3), 123456);
}

// A final line end closes the last line and opens no new one: "a\n" is one line and "\n\n" is two
// empty ones. An empty file still has one line, and the CR of a CR LF is not part of the text.
TEST_F(LineSourceFile, LineEndsAndTheLastLineCountAsTheEditorCountsThem) {
    struct Case {
        const char* text;
        long long lines;
        const char* last;
    };
    const Case cases[] = {
        {"", 1, ""}, {"a", 1, "a"}, {"a\n", 1, "a"}, {"a\nb", 2, "b"}, {"a\r\nb\r\n", 2, "b"}, {"\n\n", 2, ""},
    };
    for (const Case& c : cases) {
        auto source = Open(c.text);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->LineCount(), c.lines) << c.text;
        EXPECT_EQ(source->Line(c.lines - 1), c.last) << c.text;
    }
}

TEST_F(LineSourceFile, SearchFindsMatchesAcrossItsReadingStepsBothWays) {
    // A match straddling each 2 MB step of the search, and one at the very end.
    std::string text(6 << 20, 'x');
    for (std::size_t i = 0; i < text.size(); i += 1000) text[i] = '\n';
    const std::string word = "needle";
    // The word starts at 2,097,149 and the step ends at 2,097,152, so three letters lie on each
    // side. A search that did not overlap its steps would miss it.
    const std::size_t straddling = (2 << 20) - 3;
    // The word replaces as many bytes as it has, here and at the end, and covers no line end, so
    // offsets and line counts stay as they were.
    text.replace(straddling, word.size(), word);
    text.replace(text.size() - word.size(), word.size(), word);
    auto source = Open(text);
    ASSERT_TRUE(source);
    const Matcher matcher(SearchRequest{word, true, false, false});
    EXPECT_EQ(source->Find(matcher, 0, false), straddling);
    // A forward search accepts a match at its starting offset, so going on to the next one means
    // starting a byte later.
    EXPECT_EQ(source->Find(matcher, straddling + 1, false), text.size() - word.size());
    EXPECT_EQ(source->Find(matcher, text.size(), true), text.size() - word.size());
    // Backwards, a match must start before the given offset. Starting at the last match therefore
    // gives the one before it, and starting at the first gives nothing.
    EXPECT_EQ(source->Find(matcher, text.size() - word.size(), true), straddling);
    EXPECT_EQ(source->Find(matcher, straddling, true), std::nullopt);
    // The forward search indexed the lines it passed.
    const auto linesBefore = [&](std::size_t offset) {
        return std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n');
    };
    // A line's number from zero equals the count of line ends before it: those at 0, 1000 and so
    // on to 2,097,000 make 2098.
    EXPECT_EQ(source->LineOfOffset(straddling), linesBefore(straddling));
    // The text ends in the word and not in a line end, so the last line adds one to the count of
    // line ends.
    EXPECT_EQ(source->LineCount(), linesBefore(text.size()) + 1);
}

Key Pressed(int vk, unsigned mods = 0) {
    Key key;
    key.vk = vk;
    key.mods = mods;
    return key;
}

// The text of a screen row of the viewer, without the blanks after it.
std::string Shown(const Grid& grid, int row) {
    // RowText gives the full width of the row, so the blanks behind the text are cut off before
    // comparing.
    std::string text = grid.RowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST_F(LineSourceFile, EndShowsTheLastLinesAtOnceAndUpDownAndTheLineNumbersFollow) {
    // About 18 MB, past what a few redraws count, so that End comes before
    // the lines are counted.
    constexpr int kLines = 1000000;
    struct Case {
        const char* name;
        const char* lineEnd;
        bool finalLineEnd;
    };
    for (const Case& c :
         {Case{"LF", "\n", true}, Case{"no final line end", "\n", false}, Case{"CR LF", "\r\n", true}}) {
        std::string text;
        for (int i = 0; i < kLines; ++i)
            text += "line " + std::to_string(i) + (i % 7 == 0 ? "" : " of the text") + c.lineEnd;
        // Removes the last line end only, one byte or two depending on the case; the number of
        // lines stays the same.
        if (!c.finalLineEnd) text.resize(text.size() - std::string(c.lineEnd).size());
        auto source = Open(text);
        ASSERT_TRUE(source);
        ViewerWindow window(*source, "t");
        Grid grid(10, 80);  // eight rows of text
        // Must build the same text as the loop above. Each seventh line is shorter, so stepping
        // back from the end cannot rely on one fixed length.
        const auto line = [](int i) { return "line " + std::to_string(i) + (i % 7 == 0 ? "" : " of the text"); };
        window.Draw(grid);
        window.HandleKey(Pressed(far::VK_END));
        window.Draw(grid);
        EXPECT_EQ(Shown(grid, 8), line(kLines - 1)) << c.name;
        EXPECT_EQ(Shown(grid, 1), line(kLines - 8)) << c.name;
        EXPECT_FALSE(source->Complete()) << c.name << ": End counted every line";
        // The line's number is not known while the lines before it are uncounted, so the title
        // leaves it out and shows only the percentage, which needs no count.
        EXPECT_EQ(grid.RowText(0).find("Line "), std::string::npos) << c.name << grid.RowText(0);
        EXPECT_NE(grid.RowText(0).find("100%"), std::string::npos) << c.name << grid.RowText(0);
        window.HandleKey(Pressed(far::VK_UP));
        window.Draw(grid);
        // Up scrolls the whole view by one line, which here means finding the start of the line
        // before without having its number.
        EXPECT_EQ(Shown(grid, 1), line(kLines - 9)) << c.name;
        EXPECT_EQ(Shown(grid, 8), line(kLines - 2)) << c.name;
        // Counted while the user does not type, the number shows.
        int steps = 0;
        while (window.CountingLines() && !window.CountLines()) ++steps;
        window.Draw(grid);
        // The top line is kLines - 9 from zero and the title counts from one, so it reads
        // 999992/1000000.
        EXPECT_NE(grid.RowText(0).find("Line " + std::to_string(kLines - 8) + "/" + std::to_string(kLines)),
                  std::string::npos)
            << c.name << grid.RowText(0);
        // Down stops at the last page; PgUp from there goes back a page.
        for (const int key : {far::VK_DOWN, far::VK_DOWN, far::VK_DOWN}) window.HandleKey(Pressed(key));
        window.Draw(grid);
        // The first Down undoes the earlier Up; the other two must change nothing, or blank rows
        // would appear below the last line.
        EXPECT_EQ(Shown(grid, 8), line(kLines - 1)) << c.name;
        EXPECT_EQ(Shown(grid, 1), line(kLines - 8)) << c.name;
        window.HandleKey(Pressed(far::VK_PRIOR));
        window.Draw(grid);
        // A page is the eight rows of text, so the top line goes from kLines - 8 to kLines - 16.
        EXPECT_EQ(Shown(grid, 1), line(kLines - 16)) << c.name;
        window.HandleKey(Pressed(far::VK_HOME, far::PKF_CONTROL));
        window.Draw(grid);
        EXPECT_EQ(Shown(grid, 1), line(0)) << c.name;
    }
}

TEST_F(LineSourceFile, TheViewerOnShortTextsStopsAtTheirLastLine) {
    // Shorter than a screen, empty lines and no final line end.
    for (const char* text : {"", "a", "a\n", "\n\n", "a\r\nb", "x\n\ny\n"}) {
        auto source = Open(text);
        ASSERT_TRUE(source);
        ViewerWindow window(*source, "t");
        Grid grid(10, 80);
        // Both keys come before the first draw. Each of these texts fits in eight rows, so the
        // view has to stay at its first line.
        window.HandleKey(Pressed(far::VK_END));
        window.HandleKey(Pressed(far::VK_NEXT));
        window.Draw(grid);
        // The editor's own way of splitting text into lines serves as the reference, so viewer and
        // editor cannot drift apart in what they count as a line.
        const TextDocument document = TextDocument::FromText(text);
        for (int row = 0; row < 8; ++row) {
            const bool hasLine = row < static_cast<int>(document.lines.size());
            EXPECT_EQ(Shown(grid, row + 1), hasLine ? document.lines[static_cast<std::size_t>(row)] : "")
                << "\"" << text << "\" row " << row;
        }
        // The total leaves out a final line end: "x\n\ny\n" gives 1/3.
        EXPECT_NE(grid.RowText(0).find("Line 1/" + std::to_string(document.lines.size())), std::string::npos)
            << text << grid.RowText(0);
    }
}

}  // namespace
}  // namespace quibel::console
