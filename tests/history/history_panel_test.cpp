// The history panel through the exports, against the suite's repository of
// 250 revisions: pages, a revision's changed paths, F3 and Shift+F3.
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "tests/history/history_fixture.hpp"

namespace quibel::test {
namespace {

// Drives the plugin's exported functions the way a host does and checks what comes back. The tests
// build the repository, open a log, and then alternate List with Key or SetDirectory. The order
// matters, because List both returns the items and places the cursor, and a key acts on the item
// under that cursor. The outcome is read from the items and the title, and from what the shared
// host object recorded: svn runs, viewers and messages. Where a diff is expected, the same diff is
// run in the sandbox and compared.
constexpr int kMenuKey = far::VK_F2;

// Both ends are included, newest first as the panel lists them: Descending(5, 1) gives 5, 4, 3, 2,
// 1. A from below to gives an empty list.
std::vector<std::string> Descending(int from, int to) {
    std::vector<std::string> names;
    for (int revision = from; revision >= to; --revision) names.push_back(std::to_string(revision));
    return names;
}

// Walks all 250 revisions page by page, counting svn runs to tell a read from a mere cursor move:
// 250 to 151 on opening, 150 to 51 on Down, 50 to 1 on End.
TEST_F(HistoryTest, OpensWithTheFirstHundredAndReadsTheNextAtTheEndOfTheList) {
    MakeRepository();
    ASSERT_NE(OpenLog(url, sandbox.Root()), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(SvnRuns(), 1);
    // The cursor goes on 151, the last item of the first page, because Down reads on only from
    // there.
    std::vector<HistoryItem> items = List("151");
    EXPECT_EQ(NamesOf(items), Descending(250, 151));
    EXPECT_EQ(Title(), "History " + url + ": r250 to r151, more below");
    far::OpenPluginInfo info{};
    host.Plugin().GetOpenPluginInfo(panel, &info);
    // Must hold before going on, since the next lines read through the pointer. The titles count
    // from zero: index 1 is F2, index 2 is F3.
    ASSERT_NE(info.KeyBar, nullptr);
    EXPECT_STREQ(info.KeyBar->Titles[1], "Menu");
    EXPECT_STREQ(info.KeyBar->Titles[2], "Diff");
    EXPECT_STREQ(info.KeyBar->ShiftTitles[2], "File");
    EXPECT_EQ(info.KeyBar->Titles[3], nullptr);
    EXPECT_EQ(info.StartSortMode, far::SM_UNSORTED);
    // Refers into items, so it may be used only until items is assigned again below.
    const HistoryItem& newest = items.front();
    EXPECT_TRUE(newest.folder);
    EXPECT_EQ(newest.columns, (std::vector<std::string>{"bob", "1", "change 250"}));
    EXPECT_EQ(newest.owner, "bob");
    EXPECT_EQ(newest.description, "change 250");
    // Each revision is dated an hour after the one before, so r250 lies 250 * 3600 = 900000
    // seconds after the start.
    EXPECT_EQ(newest.writeTime, platform::FileTimeFromUnix(kHistoryStart + 250 * 3600, 0));

    // Down on the last item reads the next hundred; the host then moves on.
    EXPECT_EQ(Key(far::VK_DOWN), 0);
    EXPECT_EQ(SvnRuns(), 2);
    // Puts the cursor in the middle of the longer list, so that the next Down is not on the last
    // item.
    items = List("200");
    EXPECT_EQ(NamesOf(items), Descending(250, 51));
    // Down elsewhere reads nothing; End reads the rest.
    EXPECT_EQ(Key(far::VK_DOWN), 0);
    EXPECT_EQ(SvnRuns(), 2);
    EXPECT_EQ(Key(far::VK_END), 0);
    items = List();
    EXPECT_EQ(NamesOf(items), Descending(250, 1));
    EXPECT_EQ(Title(), "History " + url + ": r250 to r1");
    // With r1 already listed there is nothing left to read, so the count stays at three: opening,
    // Down and End.
    EXPECT_EQ(Key(far::VK_END), 0);
    EXPECT_EQ(SvnRuns(), 3);
    // The second read started below the first: svn was asked for -r 150:1.
    ASSERT_GE(host.runningDialogs.size(), 2u);
    // Index 1 is the second run. The first page ended at 151, so the next range has to begin at
    // 150 for no revision to be missed or listed twice.
    const std::string second = host.runningDialogs[1].items[1].Data;
    EXPECT_NE(second.find("-r 150:1"), std::string::npos) << second;

    // Messages: three lines, an empty one, none and no author.
    const HistoryItem& first = items.back();
    EXPECT_EQ(first.description, "First import\nwith a second line\nand a third");
    EXPECT_EQ(first.columns, (std::vector<std::string>{"alice", "7", "First import"}));
    // The whole list descends from 250 without gaps, so revision n stands at index 250 - n: r40 at
    // 210, r41 at 209.
    EXPECT_EQ(items[250 - 40].columns[2], "");
    EXPECT_EQ(items[250 - 41].columns[0], "");
}

// Enters four revisions one after another and leaves each through "..". The peg 50 keeps the
// history to r50 to r1, which fits on one page.
TEST_F(HistoryTest, ARevisionListsItsChangedPathsAndDotsGoBackToIt) {
    MakeRepository();
    ASSERT_NE(OpenLog(url + "/trunk@50", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List("45");
    EXPECT_EQ(CurDir(), "");
    // One revision and what its listing must hold. The vectors run in parallel: entry i of each
    // describes the same path.
    struct Expected {
        const char* revision;
        std::vector<std::string> names, letters;
        std::vector<bool> folders;
        std::vector<std::string> descriptions;
    };
    // Chosen to cover an added copy, whose description names its source and revision, a replaced
    // path, a deleted one, and a new folder with a file in it, the only row with a folder.
    const Expected cases[] = {
        {"10", {"/trunk/copied.txt"}, {"A"}, {false}, {"/trunk/a.txt@9"}},
        {"20", {"/trunk/name with blanks.txt"}, {"R"}, {false}, {""}},
        {"30", {"/trunk/at@sign.txt"}, {"D"}, {false}, {""}},
        {"45", {"/trunk/newdir", "/trunk/newdir/inner.txt"}, {"A", "A"}, {true, false}, {"", ""}},
    };
    for (const Expected& expected : cases) {
        SCOPED_TRACE(expected.revision);
        // Places the cursor on the revision before entering it, as a user would have it there.
        List(expected.revision);
        ASSERT_EQ(SetDirectory(expected.revision), 1);
        EXPECT_EQ(CurDir(), expected.revision);
        EXPECT_EQ(Title(), "History " + url + "/trunk@50: r" + expected.revision);
        const std::vector<HistoryItem> paths = List();
        EXPECT_EQ(NamesOf(paths), expected.names);
        // Bounded by both sizes, so a wrong number of paths is reported by the check above and
        // does not lead to reading past either vector.
        for (std::size_t i = 0; i < paths.size() && i < expected.names.size(); ++i) {
            EXPECT_EQ(paths[i].columns.at(0), expected.letters[i]);
            EXPECT_EQ(paths[i].folder, expected.folders[i]);
            EXPECT_EQ(paths[i].description, expected.descriptions[i]);
        }
        // A changed folder is no place to go.
        if (expected.folders.front()) { EXPECT_EQ(SetDirectory(expected.names.front().c_str()), 0); }
        ASSERT_EQ(SetDirectory(".."), 1);
        EXPECT_EQ(CurDir(), "");
        // Coming back must show the complete list again, r50 to r1, and not the paths of the
        // revision just left.
        EXPECT_EQ(NamesOf(List()).size(), 50u);
    }
    // At the top, ".." leads nowhere: the history was opened on its own.
    EXPECT_EQ(SetDirectory(".."), 0);
}

// The same key shows different things depending on the level: the whole revision's diff in the
// list of revisions, one path's diff inside a revision.
TEST_F(HistoryTest, F3ShowsTheChangeOfAPathOrOfTheWholeRevisionAndShiftF3TheFileAsItWas) {
    MakeRepository();
    ASSERT_NE(OpenLog(url, sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List("210");
    ASSERT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.viewers.size(), 1u);
    // Compared with svn's own output for the same revision, so the viewer must show it byte for
    // byte.
    EXPECT_EQ(host.viewers[0].content, sandbox.Svn({"diff", "-c", "210", url}).out);
    EXPECT_EQ(host.viewers[0].title.value_or(""), url + " r210");
    EXPECT_NE(host.viewers[0].content.find("+unicode changed"), std::string::npos);

    ASSERT_EQ(SetDirectory("210"), 1);
    // The literal is split because a hex escape takes every hex digit that follows it: without the
    // break, the c of "code" would be read as part of \xAF.
    const std::string unicode =
        "/trunk/\xC3\xBCn\xC3\xAF"
        "code.txt";
    List(unicode);
    ASSERT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.viewers.size(), 2u);
    // The path is asked for at peg 210, so that it is looked up as it stood in that revision.
    EXPECT_EQ(host.viewers[1].content, sandbox.Svn({"diff", "-c", "210", url + unicode + "@210"}).out);
    EXPECT_EQ(host.viewers[1].title.value_or(""), unicode + " r210");
    // Shift makes it the file's full text at r210, with no diff around it.
    ASSERT_EQ(Key(far::VK_F3, far::PKF_SHIFT), 1);
    ASSERT_EQ(host.viewers.size(), 3u);
    EXPECT_EQ(host.viewers[2].content, "unicode changed\n");
}

// Names with a blank or an at sign have to be escaped in the URL, as %20 and %40. An unescaped @
// could be taken for the start of a peg revision.
TEST_F(HistoryTest, F3OnADeletedOrBlankNamedPathEqualsSvnDiff) {
    MakeRepository();
    ASSERT_NE(OpenLog(url + "/trunk@50", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    const struct {
        const char* revision;
        std::string path;
        std::string peg;
    } cases[] = {
        {"20", "/trunk/name with blanks.txt", "/trunk/name%20with%20blanks.txt@20"},
        // Gone at 30: seen as it was just before.
        {"30", "/trunk/at@sign.txt", "/trunk/at%40sign.txt@29"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.revision);
        List(test.revision);
        ASSERT_EQ(SetDirectory(test.revision), 1);
        List(test.path);
        // Emptied in each round, so that one viewer at index 0 is surely the one this key opened.
        host.viewers.clear();
        ASSERT_EQ(Key(far::VK_F3), 1);
        ASSERT_EQ(host.viewers.size(), 1u);
        EXPECT_EQ(host.viewers[0].content, sandbox.Svn({"diff", "-c", test.revision, url + test.peg}).out);
        // Without this, two empty outputs would compare as equal and the row would pass having
        // shown nothing.
        EXPECT_FALSE(host.viewers[0].content.empty());
        ASSERT_EQ(SetDirectory(".."), 1);
    }
}

TEST_F(HistoryTest, FindInHistoryListsOnlyTheMatchingRevisionsAndAnEmptyTextAllAgain) {
    MakeRepository();
    ASSERT_NE(OpenLog(url, sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List();
    // The answer is prepared before the key is pressed, because the key call itself runs the
    // dialog.
    host.AnswerDialog(3, [](std::span<far::FarDialogItem> items) {
        std::snprintf(items[2].Data, sizeof items[2].Data, "%s", "change 24");
    });
    ASSERT_EQ(Key(far::VK_F7, far::PKF_ALT), 1);
    EXPECT_EQ(NamesOf(List()),
              (std::vector<std::string>{"249", "248", "247", "246", "245", "244", "243", "242", "241", "240", "24"}));
    EXPECT_NE(Title().find("[search: change 24]"), std::string::npos) << Title();
    // svn's limit counts the revisions searched: a search reads them all.
    EXPECT_EQ(Title().find("more below"), std::string::npos);
    // The revisions found open as any other.
    List("245");
    ASSERT_EQ(SetDirectory("245"), 1);
    // The search picks revisions, not paths: inside r245 its path is listed although its name does
    // not hold the text searched for.
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"/trunk/a.txt"}));
    ASSERT_EQ(SetDirectory(".."), 1);

    host.AnswerDialog(3, [](std::span<far::FarDialogItem> items) { items[2].Data[0] = '\0'; });
    ASSERT_EQ(Key(far::VK_F7, far::PKF_ALT), 1);
    // Dropping the search brings back the ordinary first page of a hundred, not all 250.
    EXPECT_EQ(NamesOf(List()).size(), 100u);
    EXPECT_EQ(Title().find("search"), std::string::npos);
}

TEST_F(HistoryTest, StopOnCopyIsAChoiceShownInTheTitle) {
    MakeRepository();
    ASSERT_NE(OpenLog(url + "/branches/b1", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    // The branch's history goes on into trunk's before the copy.
    EXPECT_EQ(List().back().name, "1");
    // Chosen ahead of the key that opens the menu. The & marks the hot key and belongs to the text
    // being matched.
    host.ChooseMenuText("S&top on copy");
    ASSERT_EQ(Key(kMenuKey), 1);
    // Only r100 is left, the copy that made the branch; what comes before it is trunk's history.
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"100"}));
    EXPECT_NE(Title().find("[stop on copy]"), std::string::npos);
    EXPECT_EQ(Title().find("more below"), std::string::npos);
}

TEST_F(HistoryTest, ANameWithAnAtSignIsATargetAndATrailingRevisionItsPeg) {
    MakeRepository();
    const std::string wc = sandbox.Checkout(url + "/trunk@25", "wc");
    ASSERT_NE(OpenLog("at@sign.txt", wc), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"1"}));
    // The first panel is closed before the next log is opened in its place.
    host.Plugin().ClosePlugin(panel);
    ASSERT_NE(OpenLog("a.txt@5", wc), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(NamesOf(List()), Descending(5, 1));
    EXPECT_EQ(Title(), "History " + wc + "/a.txt@5: r5 to r1");
}

TEST_F(HistoryTest, ATargetSvnCannotListOpensNoPanelAndSaysWhy) {
    MakeRepository();
    EXPECT_EQ(OpenLog(url + "/no-such-path", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_NE(LastMessage().find("exit code 1"), std::string::npos) << LastMessage();
    // A failed start must clean up after itself as well: no temporary files remain.
    EXPECT_TRUE(sandbox.TmpLeftovers().empty());
}

}  // namespace
}  // namespace quibel::test
