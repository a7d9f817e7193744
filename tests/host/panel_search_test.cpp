/*
 * Tests searching a folder tree, sorting and searching within a panel, wrapping text, and the
 * panel's status line. The find tests build a small tree of real files before each test and
 * compare whole lists, so the order of the results counts as well. Sorting is checked first on
 * made-up entries and then through a Panel that has read a real folder, where the cursor must
 * follow its entry. Wrapping and drawing are tried at several widths, down to very narrow ones.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <sstream>

#include "host/find_files.hpp"
#include "host/panel_sort.hpp"
#include "host/text_wrap.hpp"
#include "temp_folder.hpp"

namespace quibel::console {
namespace {

using test::TempFolder;

class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder "a" comes before "a/b", so each parent exists when its child is made.
        for (const char* name : {"a", "a/b", "c"}) ASSERT_TRUE(platform::MakeFolder(folder / name).ok());
        Write("top.txt", "nothing");
        // Capitals in the extension and in the content let the tests show that both are compared
        // without regard to case.
        Write("a/Notes.TXT", "line one\nthe NEEDLE is here\n");
        Write("a/b/deep.txt", "needle");
        Write("a/b/code.c", "needle in code");
        Write("c/big.bin", std::string(3 << 20, 'x') + "need" + "le");  // across the read pieces
        // A link back up would loop a walk that followed it.
        ASSERT_EQ(::symlink(folder.Path().c_str(), (folder / "a/b/loop").c_str()), 0);
    }
    // A failed assertion leaves only this function, not the caller, so the test goes on with the
    // failure recorded.
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(platform::WriteFileAtomically(folder / name, text).ok());
    }
    std::vector<std::string> Find(const std::string& masks, const std::string& text) {
        // The callback is asked whether to go on; always true means the search runs to its end.
        return FindFiles(folder.Path(), FindRequest{masks, text}, [] { return true; });
    }
    TempFolder folder;
};

TEST_F(FindFilesTest, MatchesByMasksAndContentWithoutFollowingLinks) {
    using List = std::vector<std::string>;
    // Results are paths relative to the starting folder.
    EXPECT_EQ(Find("*.txt", ""), (List{"a/Notes.TXT", "a/b/deep.txt", "top.txt"}));
    // Masks are separated by a semicolon, and the blank after it is not part of the mask.
    EXPECT_EQ(Find("*.c; *.bin", ""), (List{"a/b/code.c", "c/big.bin"}));
    EXPECT_EQ(Find("*", "needle"), (List{"a/Notes.TXT", "a/b/code.c", "a/b/deep.txt", "c/big.bin"}));
    EXPECT_EQ(Find("*.txt", "needle"), (List{"a/Notes.TXT", "a/b/deep.txt"}));
    // The link itself can be found by name, though nothing below it is visited.
    EXPECT_EQ(Find("loop", ""), (List{"a/b/loop"}));
    EXPECT_TRUE(Find("*", "not anywhere").empty());
}

TEST_F(FindFilesTest, StopsWhenAskedTo) {
    for (int i = 0; i < 600; ++i) Write("c/f" + std::to_string(i), "");
    int asked = 0;
    // Answers true once and then false. The count of exactly 2 shows that the search does not ask
    // again after a no, and the 600 extra files make the tree large enough for a second question
    // to come up.
    const auto found = FindFiles(folder.Path(), FindRequest{"*", ""}, [&] { return ++asked < 2; });
    EXPECT_EQ(asked, 2);
    EXPECT_LT(found.size(), 600u);
}

// The order field is the entry's place in the original listing, which is what SortMode::Unsorted
// goes back to.
PanelEntry Entry(const std::string& name, std::uint64_t size, platform::FileTime time, int order, bool folder = false) {
    PanelEntry entry;
    entry.name = name;
    entry.size = size;
    entry.writeTime = time;
    entry.order = order;
    entry.folder = folder;
    return entry;
}

std::string Names(const std::vector<PanelEntry>& entries) {
    std::string names;
    for (const PanelEntry& entry : entries) names += (names.empty() ? "" : " ") + entry.name;
    return names;
}

TEST(SortEntries, EachOrderKeepsFoldersFirstAndReverses) {
    const std::vector<PanelEntry> listed = {
        Entry("b.TXT", 30, 200, 0), Entry("Zoo", 0, 900, 1, true), Entry("a.c", 10, 300, 2),
        Entry("B.txt", 20, 100, 3), Entry("make", 5, 400, 4),      Entry("lib", 0, 50, 5, true),
    };
    // Time and Size put the newest and the largest first: make 400, a.c 300, b.TXT 200, B.txt 100.
    // Reversing leaves the folders ahead of the files, and by size the folders stay in name order
    // both ways. By extension, "make" has none and leads the files, and "B.txt" and "b.TXT" count
    // as the same extension and fall back to their names.
    const struct {
        SortMode mode;
        bool reversed;
        const char* expected;
    } cases[] = {
        {SortMode::Name, false, "lib Zoo a.c B.txt b.TXT make"},
        {SortMode::Name, true, "Zoo lib make b.TXT B.txt a.c"},
        {SortMode::Extension, false, "lib Zoo make a.c B.txt b.TXT"},
        {SortMode::Time, false, "Zoo lib make a.c b.TXT B.txt"},
        {SortMode::Size, false, "lib Zoo b.TXT B.txt a.c make"},
        {SortMode::Size, true, "lib Zoo make a.c B.txt b.TXT"},
        {SortMode::Unsorted, false, "Zoo lib b.TXT a.c B.txt make"},
    };
    for (const auto& c : cases) {
        // Sorts a new copy each time, so no case starts from the order left by the one before.
        std::vector<PanelEntry> entries = listed;
        SortEntries(entries, c.mode, c.reversed);
        EXPECT_EQ(Names(entries), c.expected) << SpecOf(c.mode).marker << c.reversed;
    }
}

TEST(Panel, ChoosingTheSameSortAgainReversesAndTheCursorStaysOnItsEntry) {
    TempFolder folder;
    for (const char* name : {"one", "two", "three"})
        ASSERT_TRUE(platform::WriteFileAtomically(folder / name, name).ok());
    Panel panel(folder.Path());
    ASSERT_TRUE(panel.ChangeFolder(folder.Path()).ok());
    panel.SetCursorByName("two");
    // The panel starts out sorted by name, so choosing Name again reverses it.
    panel.ChooseSort(SortMode::Name);
    EXPECT_TRUE(panel.SortReversed());
    EXPECT_EQ(panel.Entries()[1].name, "two");  // ".." first, then two three one
    EXPECT_EQ(panel.CursorEntry()->name, "two");
    // Each file holds its own name, so "three" has 5 bytes and the others 3. A different mode also
    // drops the reversal.
    panel.ChooseSort(SortMode::Size);
    EXPECT_FALSE(panel.SortReversed());
    EXPECT_EQ(Names(panel.Entries()), ".. three one two");  // equal sizes by name
    EXPECT_EQ(panel.CursorEntry()->name, "two");
    // Found by the start of its name, from the cursor on and round again.
    const auto found = [&](int from, int step) {
        return panel.Entries()[static_cast<std::size_t>(FindByPrefix(panel, "T", from, step))].name;
    };
    EXPECT_EQ(found(panel.Cursor(), 1), "two");
    // The entries are .. three one two, with the cursor on 3. From 4, past the end, the search
    // wraps round to "three" at 1; from 2 backwards it passes "one" and meets the same entry.
    EXPECT_EQ(found(panel.Cursor() + 1, 1), "three");
    EXPECT_EQ(found(panel.Cursor() - 1, -1), "three");
    EXPECT_EQ(FindByPrefix(panel, "x", 0, 1), -1);
}

TEST(WrapToWidth, BreaksAtSpacesUnderTheSecondColumnOrTheIndentation) {
    // Two or more blanks inside a line start a second column. In "  Enter  opens the folder" it
    // begins at 2 + 5 + 2 = 9, so at width 20 the rest goes on under cell 9. At width 8 that
    // column does not fit, and the line's own indentation of 2 is used. A word longer than the
    // width is cut.
    const struct {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {"a line", 8, "a line"},
        {"one two three four", 8, "one two\nthree\nfour"},
        {"  Enter  opens the folder", 8, "  Enter\n  opens\n  the\n  folder"},
        {"  Enter  opens the folder", 20, "  Enter  opens the\n         folder"},
        {"  F3, F4   view, edit", 12, "  F3, F4\n  view, edit"},
        {"abcdefghijkl", 8, "abcdefgh\nijkl"},
        {"a\n\nb", 8, "a\n\nb"},
    };
    for (const auto& c : cases) EXPECT_EQ(WrapToWidth(c.text, c.width), c.expected) << c.text << " in " << c.width;
}

}  // namespace
}  // namespace quibel::console

namespace quibel::console {
namespace {

// The status line under the names shows each column but the name whole or not
// at all, however narrow the panel.
TEST(Panel, TheStatusLineNeverCutsAColumn) {
    TempFolder folder;
    ASSERT_TRUE(platform::MakeFolder(folder / "sub").ok());
    // tm_year counts from 1900 and tm_mon from 0, so this is 21 June 2023. With tm_isdst at -1,
    // mktime works out summer time itself, and the local clock time stays 12:34 in whatever zone
    // the test runs.
    std::tm local{};
    local.tm_year = 123, local.tm_mon = 5, local.tm_mday = 21, local.tm_hour = 12, local.tm_min = 34;
    local.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    // The time must be set before the panel reads the folder, or it would show the moment of
    // creation.
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "sub").c_str(), times, 0), 0);
    Panel panel(folder.Path());
    ASSERT_TRUE(panel.ChangeFolder(folder.Path()).ok());
    panel.SetCursorByName("sub");
    const std::set<std::string> whole = {"sub", "<Folder>", "21.06.23", "12:34"};
    for (int width = 8; width <= 60; ++width) {
        Grid grid(12, width);
        panel.Draw(grid, Rect{0, 0, 12, width}, true);
        // Row 10 of 12, just above the bottom border. The cut below turns character positions into
        // byte offsets, since a border character can take several bytes.
        std::string row = grid.RowText(12 - 2);
        // Without the borders, the cells are the columns and the blanks between them.
        row = row.substr(ByteOffsetOfCharacter(row, 1),
                         ByteOffsetOfCharacter(row, width - 1) - ByteOffsetOfCharacter(row, 1));
        std::istringstream words(row);
        std::string word;
        int shown = 0;
        // A word read this way is never empty, so back() is valid. "su}" passes as a cut name,
        // because "su" begins "sub"; a cut date such as "21.06" matches nothing and fails.
        while (words >> word) {
            // The name alone may be cut, with its marker.
            const bool cutName = word.back() == '}' && std::string("sub").starts_with(word.substr(0, word.size() - 1));
            EXPECT_TRUE(whole.count(word) || cutName) << "width " << width << ": \"" << row << "\"";
            ++shown;
        }
        // Without this, a blank status line would pass, as the loop would have no word to check.
        EXPECT_GE(shown, 1) << width;
    }
}

}  // namespace
}  // namespace quibel::console
