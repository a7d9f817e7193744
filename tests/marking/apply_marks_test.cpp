// Turning names into the panel's selection.
#include <string>
#include <vector>

#include "marking/marking.hpp"
#include "services/host_services.hpp"
#include "tests/marking/marking_fixture.hpp"

namespace quibel::test {
namespace {

class ApplyMarksTest : public PluginCoreTest {
protected:
    // Asks through the plugin's own ControlPanel, so this request is the first entry in the host's
    // control log and the tests count on it there. The check is an EXPECT because an ASSERT cannot
    // be used in a function that returns a value.
    far::PanelInfo PanelInfoOf(PanelState panel) {
        host.SetActivePanel(std::move(panel));
        far::PanelInfo info{};
        EXPECT_TRUE(ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info));
        return info;
    }

    PanelState Panel(std::vector<PanelItemSpec> items) {
        PanelState panel;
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
    // A path below a folder marks the folder in the panel, here sub and not Sub, since case
    // counts. The repeated A.C does no harm, x\y does not mark x, and the text with a plus and
    // blanks in front does not match copy.c.
    const std::vector<std::string> names{"sub/deep/file.c", "A.C", "x\\y", "A.C", "+    copy.c"};
    ApplyMarks(names, info);
    // A backslash is an ordinary character of a POSIX name.
    EXPECT_EQ(SelectedNames(host.ActivePanel()), (std::set<std::string>{"sub", "A.C", "x\\y"}));
    ASSERT_EQ(ControlCommands(),
              (std::vector<int>{far::FCTL_GETPANELINFO, far::FCTL_SETSELECTION, far::FCTL_REDRAWPANEL}));
    EXPECT_EQ(host.controls[1].panel, far::INVALID_HANDLE_VALUE);
    // One call carries a flag for each item in panel order: indexes 1, 4 and 5 are set, and the
    // false at index 3 is what clears a.c.
    EXPECT_EQ(host.controls[1].selection, (std::vector<bool>{false, true, false, false, true, true, false, false}));
    EXPECT_EQ(host.controls[2].panel, far::INVALID_HANDLE_VALUE);
}

TEST_F(ApplyMarksTest, NoNamesClearsTheSelection) {
    far::PanelInfo info = PanelInfoOf(Panel({{"..", true}, {"a.c", false, true}, {"b.c", false, true}}));
    ApplyMarks({}, info);
    EXPECT_TRUE(SelectedNames(host.ActivePanel()).empty());
}

TEST(RelativeToTarget, StripsTheTargetFolderSvnPrintsBeforeEachPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* relative;
    };
    // The folder matches only at a path boundary, so /wcx/a.c keeps its full path under /wc. A
    // slash at the end of the folder makes no difference, and the folder itself becomes a dot.
    const Case cases[] = {
        {"sub/f.c", ".", "sub/f.c"}, {"/wc/sub/f.c", "/wc", "sub/f.c"}, {"/wc", "/wc", "."},
        {"/wc/a.c", "/wc/", "a.c"},  {"/wcx/a.c", "/wc", "/wcx/a.c"},   {"/other/a.c", "/wc", "/other/a.c"},
    };
    for (const Case& c : cases) EXPECT_EQ(RelativeToTarget(c.path, c.folder), c.relative) << c.path;
}

}  // namespace
}  // namespace quibel::test
