// Marking the panel's files by the status svn reports, on real working copies.
#include <chrono>
#include <string>

#include "marking/marking.hpp"
#include "platform/files.hpp"
#include "tests/marking/every_status_fixture.hpp"
#include "tests/marking/marking_fixture.hpp"

namespace quibel::test {
namespace {

// Puts a panel on the test host, calls MarkByStatus and reads back the selection, the messages and
// dialogs shown and the panel commands sent. A status read to its end replaces the selection, even
// by nothing, while one that fails, is broken off or cannot start leaves it alone. The host adds
// to its records with each call, so a count after a loop covers all rounds unless the loop clears
// that record.
class MarkByStatusTest : public PluginCoreTest {
protected:
    // A working copy whose database svn cannot read: every svn status fails.
    std::string MakeBrokenWorkingCopy() {
        const std::string url = sandbox.CreateRepository("repo", {{"b.c", "b\n"}});
        const std::string wc = sandbox.Checkout(url, "wc");
        // The checkout has to come first, since it makes this file. The .svn folder stays, so svn
        // still finds a working copy and then fails on its database.
        WriteFile(wc + "/.svn/wc.db", "not a database\n");
        return wc;
    }

    // The panel of the folder with b.c already selected.
    void ShowPanelWithSelection(const std::string& folder) {
        host.SetActivePanel(PanelState::OfFolder(folder).Select({"b.c"}));
    }
};

TEST_F(MarkByStatusTest, EachKindSelectsItsItemsAndNothingElse) {
    const std::string wc = MakeEveryStatusCopy(sandbox).wc;
    for (const MarkSelection& c : EveryStatusSelections()) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        host.SetActivePanel(PanelState::OfFolder(wc).Select({"locked.c"}));  // not among any kind's
        // The list expected below is exact for one call, so the commands of the round before must
        // go.
        host.controls.clear();
        MarkByStatus(c.kind);
        EXPECT_EQ(SelectedNames(host.ActivePanel()), c.selected);
        // The second FCTL_GETPANELINFO comes after the status is read: the failing runs below send
        // the first one and nothing more.
        EXPECT_EQ(ControlCommands(), (std::vector<int>{far::FCTL_GETPANELINFO, far::FCTL_GETPANELINFO,
                                                       far::FCTL_SETSELECTION, far::FCTL_REDRAWPANEL}));
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.editors.empty());
    EXPECT_EQ(host.runningDialogs.size(), 4u);
}

// A versioned folder holding an unversioned file is itself in the repository.
TEST_F(MarkByStatusTest, NotInRepositorySkipsAVersionedFolderHoldingAnUnversionedFile) {
    const std::string url = sandbox.CreateRepository("repo", {{"sub/a.c", "a\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    WriteFile(wc + "/sub/new.c", "new\n");
    WriteFile(wc + "/loose.c", "loose\n");
    host.SetActivePanel(PanelState::OfFolder(wc));
    MarkByStatus(MarkKind::NotInRepository);
    // The other file is sub/new.c to svn, and this panel could show it just by selecting sub,
    // which is versioned.
    EXPECT_EQ(SelectedNames(host.ActivePanel()), std::set<std::string>{"loose.c"});
}

TEST_F(MarkByStatusTest, CleanFolderClearsTheSelection) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}, {"b.c", "b\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    // b.c is selected again at the start of each round, so an empty selection at its end shows
    // that an answer without items clears it.
    for (MarkKind kind : {MarkKind::Modified, MarkKind::OutOfDate}) {
        ShowPanelWithSelection(wc);
        MarkByStatus(kind);
        EXPECT_TRUE(SelectedNames(host.ActivePanel()).empty());
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(MarkByStatusTest, PanelThatIsNoLongerAFilePanelIsLeftAlone) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    // The change gives Modified something to find, so the untouched panel is due to its type.
    WriteFile(wc + "/a.c", "changed\n");
    PanelState panel = PanelState::OfFolder(wc);
    panel.type = far::PTYPE_TREEPANEL;
    host.SetActivePanel(panel);
    MarkByStatus(MarkKind::Modified);
    EXPECT_EQ(ControlCommands(), std::vector<int>{far::FCTL_GETPANELINFO});
    EXPECT_TRUE(host.runningDialogs.empty());
}

TEST_F(MarkByStatusTest, FailingStatusIsShownAndTheSelectionKept) {
    const std::string wc = MakeBrokenWorkingCopy();
    for (MarkKind kind : {MarkKind::Modified, MarkKind::Conflicts, MarkKind::OutOfDate, MarkKind::NotInRepository}) {
        ShowPanelWithSelection(wc);
        host.AnswerMessage(1);  // do not open the output
        MarkByStatus(kind);
        EXPECT_EQ(SelectedNames(host.ActivePanel()), std::set<std::string>{"b.c"});
    }
    ASSERT_EQ(host.messages.size(), 4u);
    for (const MessageCall& box : host.messages) EXPECT_EQ(box.flags, far::FMSG_WARNING);
    EXPECT_EQ(Count("Control"), 4);  // the panel's folder asked once a kind
    EXPECT_TRUE(host.editors.empty());
}

TEST_F(MarkByStatusTest, BrokenOffScanLeavesThePanelAlone) {
    const std::string folder = sandbox.Root() + "/folder";
    WriteFile(folder + "/b.c", "b\n");
    for (MarkKind kind : {MarkKind::Conflicts, MarkKind::Modified}) {
        ShowPanelWithSelection(folder);
        // The helper writes the start of an entry and then sleeps, so Break comes while the answer
        // is unfinished. b.c is in that answer and also selected before, so the proof that nothing
        // was marked is the command list after the loop, which holds no FCTL_SETSELECTION.
        UseHelper("say '<status><target path=\".\"><entry path=\"b.c\">' sleep 20000");
        host.BreakRunningDialogAfter(std::chrono::milliseconds(200));
        MarkByStatus(kind);
        EXPECT_EQ(SelectedNames(host.ActivePanel()), std::set<std::string>{"b.c"});
    }
    EXPECT_EQ(ControlCommands(), (std::vector<int>{far::FCTL_GETPANELINFO, far::FCTL_GETPANELINFO}));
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
    EXPECT_EQ(ControlCommands(), (std::vector<int>{far::FCTL_GETPANELINFO, far::FCTL_GETPANELINFO}));
    // A program that fails to start opens no dialog, whereas each broken-off run above had one.
    EXPECT_TRUE(host.runningDialogs.empty());
}

// A TMP where no file can be made: the capture goes to the next folder.
TEST_F(MarkByStatusTest, UnusableTmpFallsBackToTheNextFolder) {
    const std::string folder = sandbox.Root() + "/folder";
    WriteFile(folder + "/b.c", "b\n");
    ShowPanelWithSelection(folder);
    setenv("TMP", "/proc", 1);
    MarkByStatus(MarkKind::Modified);
    // The dialog shows that svn was started, which needs a place for its output.
    EXPECT_EQ(host.runningDialogs.size(), 1u);
}

}  // namespace
}  // namespace quibel::test
