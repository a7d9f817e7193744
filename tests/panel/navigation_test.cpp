// The panel object: opening, what it tells the host, moving between folders.
#include <gtest/gtest.h>

#include "host/columns.hpp"

#include <cstring>

#include "panel/folder_path.hpp"
#include "platform/child_environment.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/text.hpp"
#include "tests/panel/panel_fixture.hpp"

namespace quibel::test {
namespace {

using NavigationTest = PanelTest;

// Tree, quick view and information panels are each made the active one, and the plugin must refuse
// to open on them. The refusal is silent: the check after the loop wants neither a menu nor a
// message box.
TEST_F(NavigationTest, OnlyAFilePanelOpensThePanel) {
    const std::string wc = MakeTemporaryFolder();
    // The int{} around each enumerator gives the list one element type, which is also the type the
    // panel state and the failure message use.
    for (int type : {int{far::PTYPE_TREEPANEL}, int{far::PTYPE_QVIEWPANEL}, int{far::PTYPE_INFOPANEL}}) {
        PanelState state = PanelState::OfFolder(wc);
        state.type = type;
        host.SetActivePanel(state);
        EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>("svn:")),
                  far::INVALID_HANDLE_VALUE)
            << type;
    }
    EXPECT_TRUE(host.menus.empty() && host.messages.empty());
    RemoveTree(wc);
}

TEST_F(NavigationTest, OpenPluginInfoDescribesThePanel) {
    const std::string wc = MakeTemporaryFolder();
    ASSERT_NE(Open(wc, 3), far::INVALID_HANDLE_VALUE);
    const PanelInfoCopy info = Info();
    EXPECT_EQ(info.raw.StructSize, 120);
    EXPECT_EQ(info.raw.Flags, 0x2Eu);
    EXPECT_EQ(info.title, "SVN:" + wc);
    EXPECT_EQ(info.curDir, wc);
    // Both sides are character pointers, so this compares addresses: the shortcut data must be the
    // very buffer of the title, not an equal copy.
    EXPECT_EQ(info.raw.ShortcutData, info.raw.PanelTitle);
    // The view mode is handed over as a digit character: Open was given 3, and the host gets '3',
    // not the number 3.
    EXPECT_EQ(info.raw.StartPanelMode, '3');
    ASSERT_NE(info.raw.KeyBar, nullptr);
    // The key bar structure is read as one flat array of character pointers, its length being its
    // size divided by a pointer's. That holds as long as the structure has nothing but such
    // pointers in it.
    const auto* labels = reinterpret_cast<char* const*>(info.raw.KeyBar);
    for (std::size_t i = 0; i < sizeof(far::KeyBarTitles) / sizeof(char*); ++i) EXPECT_EQ(labels[i], nullptr) << i;

    // One expected panel mode. The types and widths are parallel comma-separated lists, and titles
    // has one entry for each column type.
    struct Mode {
        std::string types, widths;
        std::vector<std::string> titles;
        int fullScreen, alignExtensions;
        std::string statusTypes, statusWidths;
    };
    // A row's index is the mode's index. In the first row "C0,C4,C1,C3" stand against "3,1,5,8",
    // so the status column is 3 wide, the lock column 1, the revision 5 and the author 8.
    const Mode expected[] = {
        {"NOM,C0,C4,C1,C3,D", "0,3,1,5,8,0", {"Name", "St", "L", "WRev", "Author", "Date"}, 0, 1, "NOR,Z", "0,0"},
        {"NO,C0,NO,C0,NO,C0",
         "0,3,0,3,0,3",
         {"Name", "St", "Name", "St", "Name", "St"},
         0,
         0,
         "NOR,C1,S,D,T",
         "0,5,0,0,0"},
        {"NO,C0,NO,C0", "0,3,0,3", {"Name", "St", "Name", "St"}, 0, 0, "NOR,C1,S,D,T", "0,5,0,0,0"},
        {"NO,C0,C1,C3,S", "0,3,5,8,0", {"Name", "St", "WRev", "Author", "Size"}, 0, 1, "C0,NOR,D,T", "3,0,0,5"},
        {"C0,NO,C1", "3,0,8", {"St", "Name", "Revision"}, 0, 0, "NOR,C1,S,D,T", "0,5,0,0,0"},
        {"NO,C0,C4,Z,S,DM,C1,C2,C3,C5",
         "0,3,1,0,0,0,5,5,8,10",
         {"Name", "St", "L", "Status", "Size", "Modified", "WorkRev", "RepRev", "Author", "Changelist"},
         1,
         1,
         "C0,NR",
         "3,0"},
    };
    // These two checks stop the test rather than just fail it, because the loop below reads six
    // elements through the pointer.
    ASSERT_EQ(info.raw.PanelModesNumber, 6);
    ASSERT_NE(info.raw.PanelModesArray, nullptr);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const far::PanelMode& mode = info.raw.PanelModesArray[i];
        const Mode& want = expected[i];
        EXPECT_STREQ(mode.ColumnTypes, want.types.c_str());
        EXPECT_STREQ(mode.ColumnWidths, want.widths.c_str());
        for (std::size_t t = 0; t < want.titles.size(); ++t) EXPECT_STREQ(mode.ColumnTitles[t], want.titles[t].c_str());
        EXPECT_EQ(mode.FullScreen, want.fullScreen);
        EXPECT_EQ(mode.AlignExtensions, want.alignExtensions);
        EXPECT_EQ(mode.DetailedStatus, 0);
        EXPECT_EQ(mode.CaseConversion, 0);
        EXPECT_STREQ(mode.StatusColumnTypes, want.statusTypes.c_str());
        EXPECT_STREQ(mode.StatusColumnWidths, want.statusWidths.c_str());
        // The two reserved fields are joined with OR, so the result is zero only when both are.
        EXPECT_EQ(mode.Reserved[0] | mode.Reserved[1], 0u);
    }
    RemoveTree(wc);
}

// Laid out as the console host lays out a panel of a terminal 80, 120 and
// 200 columns wide (half of it, or all of it in a full-screen mode, less the
// frame), every mode keeps the whole of svn's status columns ("MM*"), a
// size, a date, a revision of five digits and an author of eight letters.
TEST_F(NavigationTest, StatusSizeDateAndAuthorAreNotCutAtOrdinaryWidths) {
    const std::string wc = MakeTemporaryFolder();
    ASSERT_NE(Open(wc, 3), far::INVALID_HANDLE_VALUE);
    const PanelInfoCopy info = Info();
    // The least width at which a column's usual content is whole. Custom columns go by number: 3
    // for C0, 8 for C3, 1 for C4 and 5 for the rest. These figures have to follow the column set
    // when it changes.
    auto needed = [](const console::ColumnSpec& column) {
        using console::ColumnKind;
        switch (column.kind) {
            case ColumnKind::Custom:
                return column.custom == 0 ? 3 : column.custom == 3 ? 8 : column.custom == 4 ? 1 : 5;
            case ColumnKind::Size: return 9;
            case ColumnKind::Date: return 8;
            case ColumnKind::DateTime: return 14;
            default: return 1;
        }
    };
    for (int terminal : {80, 120, 200}) {
        for (int i = 0; i < info.raw.PanelModesNumber; ++i) {
            const far::PanelMode& mode = info.raw.PanelModesArray[i];
            // With a terminal of 80 columns a half-screen mode gets 80 / 2 - 2 = 38 and a
            // full-screen mode 80 - 2 = 78.
            const int width = (mode.FullScreen ? terminal : terminal / 2) - 2;
            // The columns of the list and those of the status line below it are held to the same
            // rule.
            for (const auto& [types, widths] : {std::pair{mode.ColumnTypes, mode.ColumnWidths},
                                                std::pair{mode.StatusColumnTypes, mode.StatusColumnWidths}}) {
                for (const auto& stripe : console::SplitStripes(console::ParseColumns(types, widths))) {
                    const std::vector<int> laid = console::ColumnWidths(stripe, width);
                    for (std::size_t c = 0; c < stripe.size(); ++c) {
                        SCOPED_TRACE(std::to_string(terminal) + " columns, mode " + std::to_string(i) + ": " + types +
                                     " #" + std::to_string(c));
                        // A name would get only 1 from needed, through its default case, so names
                        // are held to six characters here instead.
                        if (stripe[c].kind == console::ColumnKind::Name) EXPECT_GE(laid[c], 6);
                        else EXPECT_GE(laid[c], needed(stripe[c]));
                    }
                }
            }
        }
    }
    RemoveTree(wc);
}

// Each step's Dir, and the folder it must lead to.
struct Step {
    std::optional<std::string> dir;  // none: a null Dir
    std::string folder;
};

// Every step starts from the folder the step before it reached, so the order of the table matters,
// and a new step has to fit both its neighbours.
TEST_F(NavigationTest, SetDirectoryMovesAndRetitles) {
    const std::string url = sandbox.CreateRepository("repo", {{"sub/deeper/leaf.c", "leaf\n"}, {"top.c", "top\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    // Made with mkdir, not svn, so the folder exists on disk without being under version control.
    // The "../other" step leads there.
    RunProgram({"mkdir", wc + "/sub/other"});
    Open(wc, 3);
    const std::string sub = wc + "/sub";
    // "../../sub/./deeper/.." is taken from sub/other: two steps up reach the working copy, then
    // sub is entered, the dot changes nothing, and deeper is entered and left again, which ends in
    // sub.
    const std::vector<Step> steps = {
        {"sub", sub},  // a name inside the folder
        {"deeper", sub + "/deeper"},
        {"..", sub},
        {sub + "/deeper", sub + "/deeper"},  // the full path an item carries
        {"../other", sub + "/other"},        // relative: from the folder, resolved
        {"../../sub/./deeper/..", sub},
        {"deeper/", sub + "/deeper"},
        {"..", sub},
        {"..", wc},
        {"no-such-folder", wc + "/no-such-folder"},  // accepted; lists empty
        {wc, wc},
        {"/", "/"},
        {"..", "/"},      // nothing above the root
        {"tmp", "/tmp"},  // no doubled separator
        {"..", "/"},
        {sub, sub},
        {std::nullopt, "/"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.dir.value_or("(null)"));
        // An absent dir goes in as a real null pointer; the "(null)" above is for the trace alone.
        // A refused move ends the test, since the later steps would start from the wrong folder.
        ASSERT_EQ(SetDirectory(step.dir ? step.dir->c_str() : nullptr), 1);
        const PanelInfoCopy info = Info();
        EXPECT_EQ(info.curDir, step.folder);
        EXPECT_EQ(info.title, "SVN:" + step.folder);
        EXPECT_EQ(info.raw.StartPanelMode, '3');
    }
}

// Whether svn runs for a listing follows the folder: inside the working copy
// (at any depth) it does, elsewhere not.
TEST_F(NavigationTest, WorkingCopyIsRecomputedAtEveryMove) {
    const std::string url = sandbox.CreateRepository("repo", {{"sub/deeper/leaf.c", "leaf\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    Open(sandbox.Root());
    List();
    // The count runs on through the whole test, so each listing inside the working copy adds one:
    // 0 at the sandbox's root, then 1, then 2, and still 2 after leaving.
    EXPECT_EQ(SvnRuns(), 0);
    ASSERT_EQ(SetDirectory("wc"), 1);
    List();
    EXPECT_EQ(SvnRuns(), 1);
    ASSERT_EQ(SetDirectory("sub/deeper"), 1);
    // The fixture's SetDirectory does not touch this member, and Full builds item paths from it,
    // so the test keeps it in step by hand.
    folder = wc + "/sub/deeper";
    EXPECT_EQ(List().at(0).description, "Normal");
    EXPECT_EQ(SvnRuns(), 2);
    // Three steps up from sub/deeper pass sub and the working copy and end at the sandbox's root.
    ASSERT_EQ(SetDirectory("../../.."), 1);
    List();
    EXPECT_EQ(SvnRuns(), 2);
    EXPECT_EQ(Info().curDir, sandbox.Root());
}

TEST_F(NavigationTest, LongFolderTitleKeepsItsEnd) {
    std::string deep = sandbox.Root();
    // Each round adds 61 characters, a separator and 60 letters, and creates that level before
    // going deeper, so each parent exists when its child is made.
    while (deep.size() < 300) {
        deep += "/" + std::string(60, 'f');
        ASSERT_TRUE(platform::MakeFolder(deep).ok());
    }
    deep += "/last";
    ASSERT_TRUE(platform::MakeFolder(deep).ok());
    WriteFile(deep + "/file.c", "x\n");
    // The host's CurDir has no room for it: the panel gets there by moving.
    Open(sandbox.Root());
    ASSERT_EQ(SetDirectory(deep.c_str()), 1);
    const PanelInfoCopy info = Info();
    // No cut form of it, which would name another folder, reaches the host.
    EXPECT_EQ(info.curDir, "");
    // The shortened title has exactly 255 characters. The dots come right after the "SVN:" prefix,
    // so what is dropped is the front of the path, and its last folder stays readable.
    EXPECT_EQ(info.title.size(), 255u);
    EXPECT_EQ(info.title.rfind("SVN:...", 0), 0u);
    EXPECT_NE(info.title.find("/last (path too long for the host)"), std::string::npos) << info.title;
    // Items whose full path does not fit carry their bare names.
    const std::vector<ListedItem> items = List();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].fileName, "file.c");
}

TEST(FolderPathTest, ShorteningNeverCutsACharacter) {
    // The middle holds characters of two, three and four bytes, so cuts at various lengths land
    // inside each kind. "end" is added as a string of its own because a hex escape takes in every
    // hex digit after it, and the 'e' would become part of the last one.
    const std::string text = std::string("start") + std::string(20, 'x') + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" +
                             std::string(20, 'y') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" + "end";
    // Lengths are bytes. The text has 65 of them, so every length tried here forces a cut.
    for (std::size_t length = 4; length < 60; ++length) {
        for (const std::string& shortened : {platform::KeepEnd(text, length), platform::Shortened(text, length)}) {
            SCOPED_TRACE(shortened);
            EXPECT_LE(shortened.size(), length);
            EXPECT_TRUE(platform::IsValidUtf8(shortened));
            EXPECT_NE(shortened.find("..."), std::string::npos);
            // At 8 bytes the dots take 3 and leave 5 for text. Shorter results are not required to
            // show the whole of "end".
            if (length >= 8) { EXPECT_EQ(shortened.substr(shortened.size() - 3), "end"); }
        }
        EXPECT_EQ(platform::KeepEnd(text, length).rfind("...", 0), 0u);
        // With 5 bytes, two remain beside the dots and the first is the 's' of the start; with 4
        // the result already begins with a dot.
        EXPECT_EQ(platform::Shortened(text, length).front(), length >= 5 ? 's' : '.');
    }
    // Up to three bytes there is room for dots only: none, two or three of them.
    for (std::size_t length : {0u, 2u, 3u}) {
        EXPECT_EQ(platform::KeepEnd(text, length), std::string("...").substr(0, length));
        EXPECT_EQ(platform::Shortened(text, length), std::string("...").substr(0, length));
    }
    // A text that just fits comes back unchanged, without dots.
    EXPECT_EQ(platform::KeepEnd("short", 5), "short");
    EXPECT_EQ(platform::Shortened("short", 5), "short");
}

TEST(FolderPathTest, ParentAndRelativeSteps) {
    // Doubled and trailing separators do not count as levels, so "//home//" has the parent "/".
    // The root, an empty path and a single relative name have no parent, which is not the same as
    // an empty one.
    const std::pair<const char*, std::optional<std::string>> parents[] = {
        {"/home/user", "/home"}, {"/home", "/"},     {"/home/", "/"}, {"//home//", "/"},
        {"/", std::nullopt},     {"", std::nullopt}, {"a/b", "a"},    {"a", std::nullopt}};
    for (const auto& [path, parent] : parents) EXPECT_EQ(platform::ParentFolder(path), parent) << path;
    // Two of the three steps up reach the root, the third stays there, and x is then added.
    EXPECT_EQ(platform::JoinResolved("/a/b", "../../../x"), "/x");
    EXPECT_EQ(platform::JoinResolved("/a/b", "./c//d/.."), "/a/b/c");
    EXPECT_EQ(platform::JoinResolved("/a", ".."), "/");
}

}  // namespace
}  // namespace quibel::test
