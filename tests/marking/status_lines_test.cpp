// Reading names out of svn status lines, and turning names into a selection.
#include <optional>
#include <string>

#include "marking/marking.hpp"
#include "services/host_services.hpp"
#include "tests/marking/marking_fixture.hpp"

namespace quibel::test {
namespace {

// Checks the steps between svn's text output and the panel's selection. StatusLineName and
// OutOfDateLineName each take one line and give the name in it or nothing, ScanCapture reads a
// whole file of such lines into a list, and ApplyMarks turns a list of names into one flag for
// each panel item. The line readers need no host and are tested with tables of lines; ApplyMarks
// works on a PanelInfo that the host filled in beforehand.
struct LineCase {
    const char* line;
    const char* letters;
    std::optional<std::string> name;
};

TEST(StatusLineName, TakesTheWholeNameAfterTheStatusColumns) {
    // 401 characters in all, so a reader with a short fixed buffer would cut the name.
    const std::string longName = std::string(200, 'd') + "/" + std::string(200, 'f');
    // The name starts at index 8, whatever stands in the columns before it. In "A  +    copy of
    // b.c" the A is at 0 and the plus at 3, and neither gets into the name. Blanks inside or at
    // the end of a name belong to it.
    const LineCase cases[] = {
        {"M       a.c", "MA", "a.c"},
        {" M      props.c", "MA", "props.c"},          // a property change: second column
        {"A  +    copy of b.c", "MA", "copy of b.c"},  // an addition with history
        {"A       sub/new.c", "MA", "sub/new.c"},
        {"?       new file.txt", "?", "new file.txt"},
        {"?       caf\xc3\xa9 \xe2\x82\xac.txt", "?", "caf\xc3\xa9 \xe2\x82\xac.txt"},
        {"C       both.c", "C", "both.c"},
        {"      C tree.c", "C", "tree.c"},  // a tree conflict: seventh column
        {"M       ends in blank ", "MA", "ends in blank "},
        {"MM      both changed.c", "MA", std::nullopt},  // the letter must be followed by a blank
        {"M       a.c", "C", std::nullopt},
        {"D       gone.c", "MA", std::nullopt},
        {"      >   local edit, incoming delete upon update", "C", std::nullopt},
        {"Status against revision:      2", "MA", std::nullopt},
        {"svn: E155007: '/x' is not a working copy", "C", std::nullopt},
        {"------ command line ------", "C", std::nullopt},
        {"M       ", "MA", std::nullopt},  // no name at all
        {"M", "MA", std::nullopt},
        {"", "MA", std::nullopt},
        {"        M x", "MA", std::nullopt},  // the letter is outside the status columns
    };
    for (const LineCase& c : cases) {
        const auto name = StatusLineName(c.line, c.letters);
        // The name found is turned into a string of its own so that both sides have the same type
        // and a failure prints readable text.
        EXPECT_EQ(name ? std::optional<std::string>(std::string(*name)) : std::nullopt, c.name)
            << "line '" << c.line << "' letters " << c.letters;
    }
    const std::string longLine = "M       " + longName;
    EXPECT_EQ(StatusLineName(longLine, "MA"), std::optional<std::string_view>(longName));
}

TEST(OutOfDateLineName, TakesTheNameAfterTheWorkingRevision) {
    // The name has no fixed column. With revision 1 it starts at index 21, with 123456789 at 23,
    // so the revision has to be skipped by its digits. Where there is no revision, the name is
    // again at 21. A line without the star gives nothing, and neither does one that ends before a
    // name.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"        *        1   sub/f.c", "sub/f.c"},
        {"M       *        7   with blank.c", "with blank.c"},
        {"        *            added elsewhere.c", "added elsewhere.c"},  // not in the working copy
        {"        *  123456789   wide.c", "wide.c"},                      // a revision wider than its field
        {"        * 1234567890   wider.c", "wider.c"},
        {"A  +             -   copy.c", std::nullopt},
        {"M                1   b.c", std::nullopt},
        {"?                    new file.txt", std::nullopt},
        {"Status against revision:      2", std::nullopt},
        {"        *        1   ", std::nullopt},
        {"        *", std::nullopt},
    };
    for (const auto& [line, expected] : cases) {
        const auto name = OutOfDateLineName(line);
        EXPECT_EQ(name ? std::optional<std::string>(std::string(*name)) : std::nullopt, expected) << line;
    }
}

class ApplyMarksTest : public PluginCoreTest {
protected:
    far::PanelInfo PanelInfoOf(PanelState panel) {
        host.SetActivePanel(std::move(panel));
        far::PanelInfo info{};
        // This query is recorded too, so it is the first command in each list the tests compare.
        EXPECT_TRUE(ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info));
        return info;
    }

    PanelState Panel(std::vector<PanelItemSpec> items) {
        PanelState panel;
        // The items are made up and need not exist on disk, which allows names differing only in
        // case.
        panel.curDir = sandbox.Root();
        panel.items = std::move(items);
        return panel;
    }
};

TEST_F(ApplyMarksTest, SelectsExactlyTheNamedItemsAndRedraws) {
    far::PanelInfo info = PanelInfoOf(Panel({{"..", true},
                                             {"sub", true},
                                             {"Sub", true},
                                             {"a.c", false, true},  // selected before: cleared
                                             {"A.C"},
                                             {"x\\y"},
                                             {"x"},
                                             {"copy.c"}}));
    // A path selects the folder it begins with, here sub. A.C is given twice and selected once,
    // and neither a.c nor Sub is taken for a name in other case. The last name must not match
    // copy.c.
    const std::vector<std::string> names{"sub/deep/file.c", "A.C", "x\\y", "A.C", "+    copy.c"};
    EXPECT_TRUE(ApplyMarks(names, info));
    // A backslash is an ordinary character of a name here.
    EXPECT_EQ(SelectedNames(host.ActivePanel()), (std::set<std::string>{"sub", "A.C", "x\\y"}));
    ASSERT_EQ(ControlCommands(),
              (std::vector<int>{far::FCTL_GETPANELINFO, far::FCTL_SETSELECTION, far::FCTL_REDRAWPANEL}));
    EXPECT_EQ(host.controls[1].panel, far::INVALID_HANDLE_VALUE);
    // One flag for each item in panel order, the unselected ones and ".." included: sub is at 1,
    // A.C at 4 and x\y at 5. The false at 3 is what clears a.c.
    EXPECT_EQ(host.controls[1].selection, (std::vector<bool>{false, true, false, false, true, true, false, false}));
    EXPECT_EQ(host.controls[2].panel, far::INVALID_HANDLE_VALUE);
}

TEST_F(ApplyMarksTest, NoNamesClearsTheSelection) {
    far::PanelInfo info = PanelInfoOf(Panel({{"..", true}, {"a.c", false, true}, {"b.c", false, true}}));
    // An empty list is a valid result and not a failure, hence true.
    EXPECT_TRUE(ApplyMarks({}, info));
    EXPECT_TRUE(SelectedNames(host.ActivePanel()).empty());
}

TEST_F(ApplyMarksTest, LeavesAPluginPanelAlone) {
    PanelState panel = Panel({{"..", true}, {"a.c", false, true}, {"b.c"}});
    panel.plugin = true;
    far::PanelInfo info = PanelInfoOf(panel);
    // b.c is named and is in the panel, so only the panel's kind can be the reason for the
    // refusal.
    EXPECT_FALSE(ApplyMarks({"b.c"}, info));
    EXPECT_EQ(SelectedNames(host.ActivePanel()), (std::set<std::string>{"a.c"}));
    EXPECT_EQ(ControlCommands(), std::vector<int>{far::FCTL_GETPANELINFO});
}

TEST_F(ApplyMarksTest, ScanOfAnUnreadableCaptureFails) {
    std::vector<std::string> names{"stale"};
    // A missing file must not pass for an empty list, since an empty list clears the selection.
    EXPECT_FALSE(ScanCapture(sandbox.Root() + "/no such capture", MarkKind::Modified, names));
    // A capture read in lines of any length, with the last line unterminated.
    const std::string path = sandbox.Root() + "/capture";
    const std::string longName = std::string(300, 'n');
    // Three lines for three rules: a name of 300 characters stays whole, the unversioned x is
    // passed over for Modified, and the last line counts without a newline.
    WriteFile(path, "M       " + longName + "\n?       x\nA  +    last one");
    // Drops "stale", so that the comparison below sees the names of this scan alone.
    names.clear();
    EXPECT_TRUE(ScanCapture(path, MarkKind::Modified, names));
    EXPECT_EQ(names, (std::vector<std::string>{longName, "last one"}));
}

}  // namespace
}  // namespace quibel::test
