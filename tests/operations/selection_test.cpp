// What the selection is after an operation of the table ran on it: the items
// it handled are unselected, as the host does after its own file operations,
// so that the next operation acts on what the user points at next. An
// operation that did not go ahead, or that svn failed, leaves the selection.
#include <cstdio>
#include <set>

#include "operations/operation_table.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

using Names = std::set<std::string>;

// One run of a menu entry with a selection. prepare works on a fresh checkout, answer queues the
// replies before the menu is opened, and after is compared with the whole selection that remains,
// so an item too many fails as well as one too few.
struct SelectionCase {
    const char* entry;
    const char* label;                  // what differs from the plain run
    std::vector<const char*> selected;  // the cursor is on c.c
    std::function<void(SvnSandbox&, const std::string& url, const std::string& wc)> prepare;  // before it is shown
    std::function<void(TestHost&)> answer;
    Names after;  // the selection afterwards
};

// The new text is built from the name, e.g. "a.c changed here\n", and so differs from what was
// checked out.
void Modify(const std::string& wc, std::initializer_list<const char*> names) {
    for (const char* name : names) WriteFile(wc + "/" + name, std::string(name) + " changed here\n");
}

// a.c and b.c in conflict with a commit from another working copy.
void Conflict(SvnSandbox& sandbox, const std::string& url, const std::string& wc) {
    // The second checkout takes its name from the first, e.g. "wc3-other" beside "wc3", so cases
    // that run in the same sandbox do not collide.
    const std::string other = sandbox.Checkout(url, std::string(platform::FileNamePart(wc)) + "-other");
    for (const char* name : {"a.c", "b.c"}) {
        WriteFile(other + "/" + name, "theirs\n");
        WriteFile(wc + "/" + name, "mine\n");
    }
    // The other copy has to commit first: the update then meets a change of the same line and,
    // with postpone, leaves both files in conflict for Resolved to handle.
    sandbox.Svn({"commit", "-q", "-m", "theirs"}, other);
    sandbox.Svn({"update", "-q", "--accept", "postpone"}, wc);
}

// Makes files that svn does not know, for the entries that work on unversioned items.
void Unversioned(SvnSandbox&, const std::string&, const std::string& wc) {
    WriteFile(wc + "/n1.txt", "new\n");
    WriteFile(wc + "/n2.txt", "new\n");
}

// The same two files, now named one by one in the ignore property, so that Unignore has patterns
// to take away.
void Ignored(SvnSandbox& sandbox, const std::string& url, const std::string& wc) {
    Unversioned(sandbox, url, wc);
    sandbox.Svn({"propset", "-q", "svn:ignore", "n1.txt\nn2.txt\n", "."}, wc);
}

void Confirm(TestHost& host) { host.AnswerMessage(kConfirmOk); }
// Types "sub" into each edit field of the dialog. That folder is part of the repository made for
// each case, through sub/d.c, so the two selected files have an existing folder to go to.
void IntoSub(TestHost& host) {
    host.AnswerDialog(kDialogOk, [](std::span<far::FarDialogItem> items) {
        for (far::FarDialogItem& item : items)
            if (item.Type == far::DI_EDIT) std::snprintf(item.Data, sizeof item.Data, "%s", "sub");
    });
}

// The list is built at the first call and lives until the program ends, so the reference returned
// stays valid. The local name sets are copied into it at that time. Entries with several outcomes
// have several rows, told apart by the label.
const std::vector<SelectionCase>& Cases() {
    const Names none;
    const Names both{"a.c", "b.c"};
    const auto nothing = [](SvnSandbox&, const std::string&, const std::string&) {};
    const auto modified = [](SvnSandbox&, const std::string&, const std::string& wc) { Modify(wc, {"a.c", "b.c"}); };
    static const std::vector<SelectionCase> cases = {
        {"&Update...", "", {"a.c", "b.c"}, nothing, [](TestHost& host) { host.AnswerDialog(kUpdateOk); }, none},
        {"&Commit",
         "",
         {"a.c", "b.c"},
         modified,
         [](TestHost& host) {
             host.EditorTypeFirstLineAndSave("both");
             host.AnswerMessage(kConfirmOk);
         },
         none},
        {"&Commit",
         "the editor left unsaved",
         {"a.c", "b.c"},
         modified,
         [](TestHost& host) { host.EditorLeaveUnsaved(); },
         both},
        {"R&esolved",
         "",
         {"a.c", "b.c"},
         Conflict,
         [](TestHost& host) { host.ChooseMenuText("Keep &mine (mine-full)"); },
         none},
        {"Check&out...",
         "not on the selection",
         {"a.c", "b.c"},
         nothing,
         [](TestHost& host) { host.AnswerDialog(-1); },
         both},
        {"E&xport...",
         "not on the selection",
         {"a.c", "b.c"},
         nothing,
         [](TestHost& host) { host.AnswerDialog(-1); },
         both},
        {"&Log", "", {"a.c", "b.c"}, nothing, Confirm, none},
        {"Log o&ptions...", "", {"a.c", "b.c"}, nothing, [](TestHost& host) { host.AnswerDialog(kLogOk); }, none},
        {"&Stat", "", {"a.c", "b.c"}, nothing, Confirm, none},
        {"&Stat",
         "cancelled",
         {"a.c", "b.c"},
         nothing,
         [](TestHost& host) { host.AnswerMessage(kConfirmCancel); },
         both},
        {"&Differences", "", {"a.c", "b.c"}, modified, [](TestHost& host) { host.AnswerDialog(kDiffOk); }, none},
        {"Bla&me", "", {"a.c", "b.c"}, nothing, [](TestHost&) {}, none},
        {"&Add", "", {"n1.txt", "n2.txt"}, Unversioned, [](TestHost& host) { host.AnswerDialog(kAddOk); }, none},
        {"&Remove", "", {"a.c", "b.c"}, nothing, Confirm, none},
        {"&Remove", "refused by svn (local changes)", {"a.c", "b.c"}, modified, Confirm, both},
        {"Rever&t", "", {"a.c", "b.c"}, modified, [](TestHost& host) { host.AnswerMessage(0); }, none},
        {"Mo&ve or rename...", "", {"a.c", "b.c"}, nothing, IntoSub, none},
        {"Cop&y...", "", {"a.c", "b.c"}, nothing, IntoSub, none},
        {"&Ignore...",
         "",
         {"n1.txt", "n2.txt"},
         Unversioned,
         [](TestHost& host) { host.AnswerDialog(kDialogOk); },
         none},
        {"Uni&gnore...", "", {"n1.txt", "n2.txt"}, Ignored, [](TestHost& host) { host.AnswerDialog(kDialogOk); }, none},
        {"In&fo", "", {"a.c", "b.c"}, nothing, [](TestHost&) {}, none},
        {"Clea&nup", "not on the selection", {"a.c", "b.c"}, nothing, [](TestHost&) {}, both},
        {"Bro&wse", "not on the selection", {"a.c", "b.c"}, nothing, [](TestHost&) {}, both},
        {"Repository browser (&Z)", "not on the selection", {"a.c", "b.c"}, nothing, [](TestHost&) {}, both},
        // The history follows the first item alone.
        {"&History", "the first item only", {"a.c", "b.c"}, nothing, [](TestHost&) {}, both},
        // Esc in the submenu: nothing ran (its entries are tested in tests/newops).
        {"&Branches >", "left with Esc", {"a.c", "b.c"}, nothing, [](TestHost&) {}, both},
        {"Lock (&Q)...",
         "",
         {"a.c", "b.c"},
         nothing,
         [](TestHost& host) {
             // The replies come in the order of the questions: the dialog, the editor for the lock
             // message, then the confirmation.
             host.AnswerDialog(3);
             host.EditorTypeFirstLineAndSave("mine");
             host.AnswerMessage(kConfirmOk);
         },
         none},
        {"Lock (&Q)...",
         "the message left unsaved",
         {"a.c", "b.c"},
         nothing,
         [](TestHost& host) {
             // No confirmation is queued here, because leaving the message unsaved ends the
             // operation before one is asked for.
             host.AnswerDialog(3);
             host.EditorLeaveUnsaved();
         },
         both},
        {"Unlock (&J)...",
         "",
         {"a.c", "b.c"},
         [](SvnSandbox& sandbox, const std::string&, const std::string& wc) {
             // Unlock needs locks to release, so this working copy takes them beforehand and holds
             // their tokens.
             sandbox.Svn({"lock", "-q", "a.c", "b.c"}, wc);
         },
         [](TestHost& host) {
             host.AnswerDialog(3);
             host.AnswerMessage(kConfirmOk);
         },
         none},
        {"&Branches >",
         "Changelist",
         {"a.c", "b.c"},
         nothing,
         [](TestHost& host) {
             // Picks the entry in the submenu that "&Branches >" opens; the dialog after it gets
             // the changelist's name in item 2.
             host.ChooseMenuText("C&hangelist...");
             host.AnswerDialog(6, [](std::span<far::FarDialogItem> items) {
                 std::snprintf(items[2].Data, sizeof items[2].Data, "%s", "review");
             });
             host.AnswerMessage(kConfirmOk);
         },
         none},
        // Mark makes a selection of its own.
        {"Mar&k >",
         "Modified",
         {"a.c", "b.c"},
         [](SvnSandbox&, const std::string&, const std::string& wc) { Modify(wc, {"c.c"}); },
         [](TestHost& host) { host.ChooseMenuText("&Modified"); },
         Names{"c.c"}},
    };
    return cases;
}

// A new row in the operation table fails here until it has a case. The menu texts must agree to
// the letter, '&' included; several cases for one entry count once. The check goes one way: it
// does not look for cases that the table lacks.
TEST(SelectionCases, EveryOperationOfTheTableIsRunOnASelection) {
    std::set<std::string> covered;
    for (const SelectionCase& c : Cases()) covered.insert(c.entry);
    for (const OperationRow& row : Operations()) EXPECT_TRUE(covered.count(row.menuText)) << row.menuText;
}

class SelectionTest : public OperationsTest {};

// Each case gets a repository and a checkout of its own, so that commits, locks and removals of
// one cannot change the outcome of another. The cursor is kept on c.c, outside the usual
// selection, so that the item pointed at and the items handled can be told apart.
TEST_F(SelectionTest, HandledItemsAreUnselectedAfterEveryOperation) {
    std::size_t index = 0;
    for (const SelectionCase& c : Cases()) {
        // Names the failing case, e.g. "&Commit, the editor left unsaved"; with an empty label
        // just the entry.
        SCOPED_TRACE(std::string(c.entry) + (*c.label ? std::string(", ") + c.label : std::string()));
        const std::string name = std::to_string(index++);
        const std::string url = sandbox.CreateRepository(
            "repo" + name, {{"a.c", "a\n"}, {"b.c", "b\n"}, {"c.c", "c\n"}, {"sub/d.c", "d\n"}});
        wc = sandbox.Checkout(url, "wc" + name);
        // Has to run before the panel is built, so that files such as n1.txt exist by the time
        // they are selected.
        c.prepare(sandbox, url, wc);
        PanelState panel = PanelState::OfFolder(wc).CursorOn("c.c");
        for (const char* item : c.selected) panel.Select({item});
        ShowPanel(panel);
        host.ChooseMenuText(c.entry);
        c.answer(host);
        const far::HANDLE opened = OpenFromPluginsMenu();
        // Some entries open a panel and return its handle. It is closed here, before the next case
        // puts up its own.
        if (opened != far::INVALID_HANDLE_VALUE) host.Plugin().ClosePlugin(opened);
        // A queued answer that was not used shows that the operation ended early, in which case
        // the right selection could come about by chance.
        EXPECT_TRUE(host.menuScript.empty() && host.dialogScript.empty() && host.messageScript.empty() &&
                    host.editorScript.empty())
            << "an answer was not asked for";
        Names selected;
        for (const PanelItemSpec& item : host.ActivePanel().items)
            if (item.selected) selected.insert(item.name);
        EXPECT_EQ(selected, c.after);
        // The check above does not stop the loop, so leftovers are dropped here; they would answer
        // the questions of the next case.
        host.menuScript.clear();
        host.dialogScript.clear();
        host.messageScript.clear();
        host.editorScript.clear();
    }
}

// In the working-copy panel, whose items carry the paths the panel gave them:
// after a commit of the selection, Remove acts on the item under the cursor.
TEST_F(SelectionTest, TheWorkingCopyPanelsSelectionEndsWithTheOperationOnIt) {
    MakeWorkingCopy({{"c1.txt", "1\n"}, {"c2.txt", "2\n"}, {"c3.txt", "3\n"}});
    Modify(wc, {"c1.txt", "c2.txt"});
    // For a call from the command line the host passes the typed text as an integer that holds its
    // address, hence the cast.
    const far::HANDLE panel = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>("svn:"));
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
    host.ShowPluginPanel(panel);
    // Items of this panel are named by their full paths, so both the selection and the cursor need
    // the path in front.
    host.pluginPanel->Select({(wc + "/c1.txt").c_str(), (wc + "/c2.txt").c_str()}).CursorOn(wc + "/c1.txt");
    ASSERT_TRUE(platform::ChangeFolder(sandbox.Root()));  // the panel's folder is where svn runs
    host.ChooseMenuText("&Commit");
    host.EditorTypeFirstLineAndSave("two of three");
    host.AnswerMessage(kConfirmOk);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    // An empty status shows that both selected files were committed; c3.txt was never changed.
    EXPECT_EQ(SvnStatus(wc), "");

    host.ShowPluginPanel(panel);  // the host re-reads the panel after the commit
    // The cursor moves to c3.txt and nothing is selected anew. Had the selection outlived the
    // commit, Remove would ask about c1.txt and c2.txt instead of c3.txt.
    host.pluginPanel->CursorOn(wc + "/c3.txt");
    host.messages.clear();
    host.ChooseMenuText("&Remove");
    host.AnswerMessage(kConfirmOk);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{"Subversion\nRemove c3.txt?\n"});
    EXPECT_EQ(SvnStatus(wc), "D       c3.txt\n");
    host.Plugin().ClosePlugin(panel);
}

}  // namespace
}  // namespace quibel::test
