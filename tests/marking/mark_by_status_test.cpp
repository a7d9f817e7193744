// Marking the panel's files by the status svn reports, on real working copies.
#include <chrono>
#include <string>

#include "marking/marking.hpp"
#include "tests/marking/marking_fixture.hpp"

namespace quibel::test {
namespace {

const std::string kLongFolder(120, 'd');
const std::string kLongFile(200, 'f');  // with the folder, a path of more than 299 characters

class MarkByStatusTest : public PluginCoreTest {
protected:
    // A working copy with every kind of status: modified (names with blanks
    // and non-ASCII bytes, a change deep in a folder), added (also with
    // history), conflicted (by a change committed from a second working
    // copy), out of date (committed from there too) and unversioned.
    std::string MakeWorkingCopyWithEveryStatus() {
        const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"},
                                                                  {"b.c", "b\n"},
                                                                  {"name with blank.txt", "n\n"},
                                                                  {"caf\xc3\xa9.txt", "c\n"},
                                                                  {"sub/f.c", "f\n"},
                                                                  {kLongFolder + "/" + kLongFile, "l\n"},
                                                                  {"conflict.c", "base\n"},
                                                                  {"stale.c", "s\n"},
                                                                  {"stale dir/g.c", "g\n"}});
        const std::string wc = sandbox.Checkout(url, "wc");
        const std::string other = sandbox.Checkout(url, "other");
        WriteFile(other + "/conflict.c", "theirs\n");
        WriteFile(other + "/stale.c", "newer\n");
        WriteFile(other + "/stale dir/g.c", "newer\n");
        sandbox.Svn({"commit", "-q", "-m", "from the other copy"}, other);

        for (const char* name : {"a.c", "name with blank.txt", "caf\xc3\xa9.txt", "sub/f.c"})
            WriteFile(wc + "/" + name, "changed\n");
        WriteFile(wc + "/" + kLongFolder + "/" + kLongFile, "changed\n");
        sandbox.Svn({"copy", "-q", "b.c", "copy of b.c"}, wc);
        WriteFile(wc + "/added \xc3\xb1.c", "new\n");
        sandbox.Svn({"add", "-q", "added \xc3\xb1.c"}, wc);
        WriteFile(wc + "/new file.txt", "?\n");
        WriteFile(wc + "/\xc3\xbcnversioned", "?\n");
        WriteFile(wc + "/sub/loose.txt", "?\n");  // below the folder: not for the non-recursive kind
        WriteFile(wc + "/conflict.c", "mine\n");
        sandbox.Svn({"update", "-q", "--accept", "postpone", "conflict.c"}, wc);
        return wc;
    }

    // A working copy whose database svn cannot read: every svn status fails.
    std::string MakeBrokenWorkingCopy() {
        const std::string url = sandbox.CreateRepository("repo", {{"b.c", "b\n"}});
        const std::string wc = sandbox.Checkout(url, "wc");
        WriteFile(wc + "/.svn/wc.db", "not a database\n");
        return wc;
    }

    // The panel of the folder with b.c already selected.
    void ShowPanelWithSelection(const std::string& folder) {
        host.SetActivePanel(PanelState::OfFolder(folder).Select({"b.c"}));
    }
};

TEST_F(MarkByStatusTest, EachKindSelectsItsItemsAndNothingElse) {
    const std::string wc = MakeWorkingCopyWithEveryStatus();
    struct Case {
        MarkKind kind;
        std::set<std::string> selected;
    };
    const Case cases[] = {
        {MarkKind::Modified,
         {"a.c", "name with blank.txt", "caf\xc3\xa9.txt", "sub", kLongFolder, "copy of b.c", "added \xc3\xb1.c"}},
        {MarkKind::Conflicts, {"conflict.c"}},
        {MarkKind::OutOfDate, {"stale.c", "stale dir"}},
        {MarkKind::NotInRepository,
         {"new file.txt", "\xc3\xbcnversioned", "conflict.c.mine", "conflict.c.r1", "conflict.c.r2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ShowPanelWithSelection(wc);
        host.controls.clear();
        MarkByStatus(c.kind);
        EXPECT_EQ(SelectedNames(host.ActivePanel()), c.selected);
        EXPECT_EQ(ControlCommands(),
                  (std::vector<int>{far::FCTL_GETPANELINFO, far::FCTL_SETSELECTION, far::FCTL_REDRAWPANEL}));
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.editors.empty());
    EXPECT_EQ(host.runningDialogs.size(), 4u);
}

TEST_F(MarkByStatusTest, CleanFolderClearsTheSelection) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}, {"b.c", "b\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    for (MarkKind kind : {MarkKind::Modified, MarkKind::OutOfDate}) {
        ShowPanelWithSelection(wc);
        MarkByStatus(kind);
        EXPECT_TRUE(SelectedNames(host.ActivePanel()).empty());
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(MarkByStatusTest, PluginPanelIsScannedButLeftAlone) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}, {"b.c", "b\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    WriteFile(wc + "/a.c", "changed\n");
    PanelState panel = PanelState::OfFolder(wc).Select({"b.c"});
    panel.plugin = true;
    host.SetActivePanel(panel);
    MarkByStatus(MarkKind::Modified);
    EXPECT_EQ(host.runningDialogs.size(), 1u);
    EXPECT_EQ(SelectedNames(host.ActivePanel()), std::set<std::string>{"b.c"});
    EXPECT_EQ(ControlCommands(), std::vector<int>{far::FCTL_GETPANELINFO});
}

TEST_F(MarkByStatusTest, PanelThatIsNoLongerAFilePanelIsLeftAlone) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    WriteFile(wc + "/a.c", "changed\n");
    PanelState panel = PanelState::OfFolder(wc);
    panel.type = far::PTYPE_TREEPANEL;
    host.SetActivePanel(panel);
    MarkByStatus(MarkKind::Modified);
    EXPECT_EQ(ControlCommands(), std::vector<int>{far::FCTL_GETPANELINFO});
}

TEST_F(MarkByStatusTest, FailingStatusIsShownAndTheSelectionKept) {
    const std::string wc = MakeBrokenWorkingCopy();
    for (MarkKind kind : {MarkKind::Modified, MarkKind::OutOfDate, MarkKind::NotInRepository}) {
        ShowPanelWithSelection(wc);
        host.AnswerMessage(1);  // do not open the output
        MarkByStatus(kind);
        EXPECT_EQ(SelectedNames(host.ActivePanel()), std::set<std::string>{"b.c"});
    }
    ASSERT_EQ(host.messages.size(), 3u);
    for (const MessageCall& box : host.messages) EXPECT_EQ(box.flags, far::FMSG_WARNING);
    EXPECT_TRUE(host.controls.empty());
    EXPECT_TRUE(host.editors.empty());
}

TEST_F(MarkByStatusTest, ConflictsWhenStatusFailsMarkWhatMatches) {
    const std::string wc = MakeBrokenWorkingCopy();
    ShowPanelWithSelection(wc);
    MarkByStatus(MarkKind::Conflicts);  // svn's error names nothing
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(SelectedNames(host.ActivePanel()).empty());
    EXPECT_EQ(ControlCommands(),
              (std::vector<int>{far::FCTL_GETPANELINFO, far::FCTL_SETSELECTION, far::FCTL_REDRAWPANEL}));
}

TEST_F(MarkByStatusTest, ConflictsFromTheOutputOfAFailingRun) {
    const std::string folder = sandbox.Root() + "/folder";
    WriteFile(folder + "/a.c", "a\n");
    WriteFile(folder + "/b.c", "b\n");
    ShowPanelWithSelection(folder);
    UseHelper("say 'C       a.c\\n' warn 'svn: E155037: Previous operation has not finished\\n' exit 1");
    MarkByStatus(MarkKind::Conflicts);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(SelectedNames(host.ActivePanel()), std::set<std::string>{"a.c"});
}

TEST_F(MarkByStatusTest, BrokenOffScanLeavesThePanelAlone) {
    const std::string folder = sandbox.Root() + "/folder";
    WriteFile(folder + "/b.c", "b\n");
    for (MarkKind kind : {MarkKind::Conflicts, MarkKind::Modified}) {
        ShowPanelWithSelection(folder);
        UseHelper("say 'C       b.c\\nM       b.c\\n' sleep 20000");
        host.BreakRunningDialogAfter(std::chrono::milliseconds(200));
        MarkByStatus(kind);
        EXPECT_EQ(SelectedNames(host.ActivePanel()), std::set<std::string>{"b.c"});
    }
    EXPECT_EQ(Count("Control"), 0);
    EXPECT_EQ(host.runningDialogs.size(), 2u);
}

TEST_F(MarkByStatusTest, SvnThatCannotStartLeavesThePanelAlone) {
    const std::string folder = sandbox.Root() + "/folder";
    WriteFile(folder + "/b.c", "b\n");
    setenv("SVN", (sandbox.Root() + "/no such svn").c_str(), 1);
    for (MarkKind kind : {MarkKind::Conflicts, MarkKind::Modified}) {
        ShowPanelWithSelection(folder);
        MarkByStatus(kind);
        EXPECT_EQ(SelectedNames(host.ActivePanel()), std::set<std::string>{"b.c"});
    }
    EXPECT_EQ(Count("Control"), 0);
    EXPECT_TRUE(host.runningDialogs.empty());
}

// A TMP where no file can be made: the capture goes to the next folder.
TEST_F(MarkByStatusTest, UnusableTmpFallsBackToTheNextFolder) {
    const std::string folder = sandbox.Root() + "/folder";
    WriteFile(folder + "/b.c", "b\n");
    ShowPanelWithSelection(folder);
    setenv("TMP", "/proc", 1);
    MarkByStatus(MarkKind::Modified);
    EXPECT_EQ(host.runningDialogs.size(), 1u);
}

}  // namespace
}  // namespace quibel::test
