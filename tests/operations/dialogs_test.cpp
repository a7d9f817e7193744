// The update, diff and add option dialogs: their layout, what each choice
// adds to the command, and the state they keep from one call to the next.
#include <cstring>

#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

// One row of an expected layout. A row's place in the list is the item's index, the same number
// the tests use to change an item.
struct ExpectedItem {
    int type, x1, y1, x2, y2, selected;
    far::DWORD flags;
    int isDefault;
    const char* data;
};

constexpr far::DWORD kRevisionFlags = 0x840000;
constexpr int kEdit = -1;  // in place of selected: an edit with the "revision" history

// Compares a dialog as it was first shown with a table, item by item. The -1 for the left and top
// is how Far is asked to centre a dialog, so x2 and y2 then hold its width and height.
void ExpectLayout(const DialogCall& dialog, int width, int height, const std::vector<ExpectedItem>& layout) {
    EXPECT_EQ(dialog.x1, -1);
    EXPECT_EQ(dialog.y1, -1);
    EXPECT_EQ(dialog.x2, width);
    EXPECT_EQ(dialog.y2, height);
    EXPECT_FALSE(dialog.helpTopic.has_value());
    // Must stop here on a mismatch, because the loop reads dialog.before at each index of the
    // layout. An ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(dialog.before.size(), layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const far::FarDialogItem& item = dialog.before[i];
        const ExpectedItem& expected = layout[i];
        EXPECT_EQ(item.Type, expected.type);
        // Comparing the four coordinates as one vector makes a failure print them all together.
        EXPECT_EQ(std::vector<int>({item.X1, item.Y1, item.X2, item.Y2}),
                  std::vector<int>({expected.x1, expected.y1, expected.x2, expected.y2}));
        EXPECT_EQ(item.Focus, 0);
        EXPECT_EQ(item.Flags, expected.flags);
        EXPECT_EQ(item.DefaultButton, expected.isDefault);
        EXPECT_STREQ(item.Data, expected.data);
        // For an edit the selected column holds the marker kEdit, so the history's name is checked
        // in place of a state. For texts, boxes and buttons that column is not compared, and the
        // tables simply have 0 there.
        if (expected.selected == kEdit) {
            EXPECT_EQ(dialog.histories[i], "revision");
        } else if (expected.type == far::DI_CHECKBOX || expected.type == far::DI_RADIOBUTTON) {
            EXPECT_EQ(item.Selected, expected.selected);
        }
    }
}

void SetText(far::FarDialogItem& item, const std::string& text) {
    std::snprintf(item.Data, sizeof item.Data, "%s", text.c_str());
}

// Sets the states directly, item by item. Turning one radio button on does not turn its neighbour
// off, so the callers name both, as in on {4} and off {3}.
void Choose(std::span<far::FarDialogItem> items, std::initializer_list<int> on, std::initializer_list<int> off) {
    for (int i : on) items[static_cast<std::size_t>(i)].Selected = 1;
    for (int i : off) items[static_cast<std::size_t>(i)].Selected = 0;
}

// Fixture that runs the menu entries with a recording helper in the place of svn. A test scripts
// what the user does in a dialog, calls Run and compares the arguments the helper was given, so
// these tests look at how a command is built and not at what svn does with it.
class DialogsTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        MakeWorkingCopy({{"a.c", "a\n"}, {"sub/b.c", "b\n"}});
        UseRecordingHelper(true);
    }

    // Opens the menu on entry, lets the dialog script answer, and gives the
    // arguments of the run (empty when nothing ran).
    std::vector<std::string> Run(const char* entry) {
        const std::size_t before = Runs();
        host.ChooseMenuText(entry);
        // The result box for the helper's warning: Show output.
        host.AnswerMessage(0);
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        // An answer left in the script would be taken by the next dialog and spoil a later step,
        // so it is reported where it arises.
        EXPECT_TRUE(host.dialogScript.empty()) << "a dialog asked for was not shown";
        if (Runs() == before + 1) return {"(nothing ran)"};
        return RecordedArguments();
    }
};

TEST_F(DialogsTest, UpdateLayoutAndOkAtOnceAddsNothing) {
    host.AnswerDialog(kUpdateOk);
    EXPECT_EQ(Run("&Update..."), (std::vector<std::string>{"update", "."}));
    ASSERT_EQ(host.dialogs.size(), 1u);
    // This table is also the key to the indexes in the update tests: 3 and 4 are the radio
    // buttons, 5 is the revision and 6 is Recursive.
    ExpectLayout(host.dialogs[0], 51, 11,
                 {{far::DI_DOUBLEBOX, 3, 1, 47, 9, 0, 0, 0, ""},
                  {far::DI_BUTTON, 0, 8, 0, 0, 0, far::DIF_CENTERGROUP, 1, "OK"},
                  {far::DI_BUTTON, 0, 8, 0, 0, 0, far::DIF_CENTERGROUP, 0, "Cancel"},
                  {far::DI_RADIOBUTTON, 5, 2, 35, 0, 1, far::DIF_GROUP, 0, "to current branch (no options)"},
                  {far::DI_RADIOBUTTON, 5, 3, 36, 0, 0, 0, 0, "to a specific revision (-r)"},
                  {far::DI_EDIT, 6, 4, 22, 0, kEdit, kRevisionFlags, 0, ""},
                  {far::DI_CHECKBOX, 5, 6, 15, 0, 1, 0, 0, "R&ecursive"},
                  {far::DI_TEXT, 4, 5, 28, 8, 0, far::DIF_SEPARATOR, 0, ""},
                  {far::DI_TEXT, 4, 7, 28, 10, 0, far::DIF_SEPARATOR, 0, ""}});
}

TEST_F(DialogsTest, UpdateRevisionAndRecursiveAreAddedAndTheNextDialogOpensOnHead) {
    host.AnswerDialog(kUpdateOk, [](std::span<far::FarDialogItem> items) {
        // Chooses the specific revision and clears Recursive, which adds -N, placed before -r 42.
        Choose(items, {4}, {3, 6});
        SetText(items[5], "42");
    });
    EXPECT_EQ(Run("&Update..."), (std::vector<std::string>{"update", "-N", "-r", "42", "."}));
    EXPECT_EQ(ShownCommandLine(), "svn update -N -r 42 .");

    // A habitual Enter next time updates to HEAD, recursively.
    host.AnswerDialog(kUpdateOk);
    EXPECT_EQ(Run("&Update..."), (std::vector<std::string>{"update", "."}));
    // The second dialog must show none of the first answer: current branch, no revision, Recursive
    // on. The revision can still be picked from the edit's history.
    const auto& reopened = host.dialogs[1].before;
    EXPECT_EQ(reopened[3].Selected, 1);
    EXPECT_EQ(reopened[4].Selected, 0);
    EXPECT_STREQ(reopened[5].Data, "");
    EXPECT_EQ(reopened[6].Selected, 1);
    EXPECT_EQ(host.dialogs[1].histories[5], "revision");
}

TEST_F(DialogsTest, TypingOrPickingARevisionChoosesTheSpecificRevision) {
    // The user only types (or takes an entry from the history): the dialog
    // procedure hears of the change and switches the radio button.
    for (const std::string revision : {"17", "{2024-01-01 10:00}"}) {
        // Sets only the text and leaves the radio buttons alone. The after items checked below
        // show that the choice moved from item 3 to item 4 by itself.
        host.AnswerDialog(kUpdateOk, [revision](std::span<far::FarDialogItem> items) { SetText(items[5], revision); });
        EXPECT_EQ(Run("&Update..."), (std::vector<std::string>{"update", "-r", revision, "."}));
        EXPECT_EQ(host.dialogs.back().after[3].Selected, 0);
        EXPECT_EQ(host.dialogs.back().after[4].Selected, 1);
    }
    // The last revision contains a space, so the command line shown to the user has it in quotes,
    // whereas the argument checked above is passed without them.
    EXPECT_EQ(ShownCommandLine(), "svn update -r \"{2024-01-01 10:00}\" .");
}

TEST_F(DialogsTest, UpdateRevisionIsRequiredAndMustFit) {
    constexpr far::DWORD kWarning = far::FMSG_WARNING | far::FMSG_ALLINONE | far::FMSG_MB_OK;
    // Four answers for a single Run, as each refused entry brings the dialog back. The first
    // chooses a revision but leaves it empty, the second enters only blanks, the third is one
    // character too long, and the fourth cancels to end the loop.
    host.AnswerDialog(kUpdateOk, [](std::span<far::FarDialogItem> items) { Choose(items, {4}, {3}); });
    host.AnswerDialog(kUpdateOk, [](std::span<far::FarDialogItem> items) { SetText(items[5], " \t "); });
    host.AnswerDialog(kUpdateOk, [](std::span<far::FarDialogItem> items) { SetText(items[5], std::string(256, '1')); });
    host.AnswerDialog(kUpdateCancel);
    EXPECT_EQ(Run("&Update..."), std::vector<std::string>{"(nothing ran)"});
    ASSERT_EQ(host.messages.size(), 3u);
    for (const MessageCall& message : host.messages) EXPECT_EQ(message.flags, kWarning);
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{"Error\n Revision is required"});
    EXPECT_EQ(host.messages[1].items, std::vector<std::string>{"Error\n Revision is required"});
    EXPECT_EQ(host.messages[2].items, std::vector<std::string>{"Error\n Revision is longer than 255 characters"});
    // After each warning the dialog comes back with what the user entered.
    ASSERT_EQ(host.dialogs.size(), 4u);
    // Each dialog shows the entry refused before it: dialog 1 has the radio button of the first
    // answer, dialog 2 the blanks of the second, dialog 3 all 256 characters of the third.
    EXPECT_EQ(host.dialogs[1].before[4].Selected, 1);
    EXPECT_STREQ(host.dialogs[2].before[5].Data, " \t ");
    EXPECT_EQ(std::strlen(host.dialogs[3].before[5].Data), 256u);

    // 255 characters are taken whole.
    host.messages.clear();
    // The longest revision that is accepted, one character shorter than the one refused above.
    host.AnswerDialog(kUpdateOk, [](std::span<far::FarDialogItem> items) { SetText(items[5], std::string(255, '1')); });
    EXPECT_EQ(Run("&Update..."), (std::vector<std::string>{"update", "-r", std::string(255, '1'), "."}));
    // No warning about the revision; the one box is the result's, for svn's warning.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items, (std::vector<std::string>{"Subversion", "OK", "warned", "Show output", "OK"}));
}

TEST_F(DialogsTest, DiffLayoutWithoutExternalDiff) {
    host.AnswerDialog(kDiffOk);
    EXPECT_EQ(Run("&Differences"), (std::vector<std::string>{"diff", "--internal-diff", "."}));
    ASSERT_EQ(host.dialogs.size(), 1u);
    constexpr far::DWORD kOff = far::DIF_DISABLE;
    // Other indexes than in the update dialog: 1 and 2 choose what to compare with, 3 is the
    // revision and 5 is Recursive. The External diff button, item 8, is expected to be shown
    // disabled.
    ExpectLayout(host.dialogs[0], 51, 14,
                 {{far::DI_DOUBLEBOX, 3, 1, 47, 12, 0, 0, 0, ""},
                  {far::DI_RADIOBUTTON, 5, 2, 35, 0, 1, far::DIF_GROUP, 0, "Working copy"},
                  {far::DI_RADIOBUTTON, 5, 3, 36, 0, 0, 0, 0, "Specific revision (-r)"},
                  {far::DI_EDIT, 6, 4, 22, 0, kEdit, kRevisionFlags, 0, ""},
                  {far::DI_TEXT, 4, 5, 28, 8, 0, far::DIF_SEPARATOR, 0, ""},
                  {far::DI_CHECKBOX, 5, 6, 15, 0, 1, 0, 0, "R&ecursive"},
                  {far::DI_TEXT, 4, 7, 28, 8, 0, far::DIF_SEPARATOR, 0, ""},
                  {far::DI_RADIOBUTTON, 5, 8, 35, 0, 1, far::DIF_GROUP, 0, "Default SVN text diff"},
                  {far::DI_RADIOBUTTON, 5, 9, 36, 0, 0, kOff, 0, "External diff"},
                  {far::DI_TEXT, 4, 10, 28, 8, 0, far::DIF_SEPARATOR, 0, ""},
                  {far::DI_BUTTON, 0, 11, 0, 0, 0, far::DIF_CENTERGROUP, 1, "OK"},
                  {far::DI_BUTTON, 0, 11, 0, 0, 0, far::DIF_CENTERGROUP, 0, "Cancel"},
                  {far::DI_TEXT, 0, 1, 0, 0, 0, far::DIF_CENTERGROUP, 0, "Compare"}});
}

TEST_F(DialogsTest, DiffDepthOnlyForTheWholeFolderAndRevisionAfterIt) {
    host.AnswerDialog(kDiffOk, [](std::span<far::FarDialogItem> items) {
        // Chooses the specific revision and clears Recursive. For the folder, that becomes --depth
        // immediates.
        Choose(items, {2}, {1, 5});
        SetText(items[3], "10");
    });
    EXPECT_EQ(Run("&Differences"),
              (std::vector<std::string>{"diff", "--internal-diff", "--depth", "immediates", "--revision", "10", "."}));
    EXPECT_EQ(ShownCommandLine(), "svn diff --internal-diff --depth immediates --revision 10 .");

    // The same state with a file under the cursor: Recursive is greyed out and
    // adds nothing.
    ShowPanel(PanelState::OfFolder(wc).CursorOn("a.c"));
    // OK without a change still sends --revision 10: unlike the update dialog, this one keeps its
    // last answer for the next call.
    host.AnswerDialog(kDiffOk);
    EXPECT_EQ(Run("&Differences"), (std::vector<std::string>{"diff", "--internal-diff", "--revision", "10", "a.c"}));
    // For a file the box is both disabled and cleared, and no --depth is added although Recursive
    // was off in the answer before.
    EXPECT_EQ(host.dialogs[1].before[5].Flags, far::DWORD{far::DIF_DISABLE});
    EXPECT_EQ(host.dialogs[1].before[5].Selected, 0);
    EXPECT_STREQ(host.dialogs[1].before[3].Data, "10");

    // A folder under the cursor is compared recursively or not, as chosen.
    ShowPanel(PanelState::OfFolder(wc).CursorOn("sub"));
    // Back to the working copy, so the kept revision 10 is not sent. Recursive is cleared, and
    // since sub is a folder the depth is added again.
    host.AnswerDialog(kDiffOk, [](std::span<far::FarDialogItem> items) { Choose(items, {1}, {2, 5}); });
    EXPECT_EQ(Run("&Differences"),
              (std::vector<std::string>{"diff", "--internal-diff", "--depth", "immediates", "sub"}));
    EXPECT_EQ(host.dialogs[2].before[5].Flags, far::DWORD{0});

    // Back on the whole folder Recursive is enabled again; an empty revision
    // would take the folder for its value, so it gets the warning instead.
    ShowPanel(PanelState::OfFolder(wc));
    host.AnswerDialog(kDiffOk, [](std::span<far::FarDialogItem> items) {
        Choose(items, {2, 5}, {1});
        SetText(items[3], "");
    });
    // The empty revision is refused and the dialog returns, so a second answer is needed to leave
    // it.
    host.AnswerDialog(kDiffCancel);
    // Removes the result boxes of the runs before, so that the warning is the only message left to
    // count.
    host.messages.clear();
    EXPECT_EQ(Run("&Differences"), std::vector<std::string>{"(nothing ran)"});
    EXPECT_EQ(host.dialogs[3].before[5].Flags, far::DWORD{0});
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{"Error\n Revision is required"});

    // Typing a revision chooses "Specific revision".
    host.AnswerDialog(kDiffOk, [](std::span<far::FarDialogItem> items) {
        // Selects "Working copy" on purpose, then types a revision. The typing has to win, which
        // gives --revision 3.
        Choose(items, {1}, {2});
        SetText(items[3], "3");
    });
    EXPECT_EQ(Run("&Differences"), (std::vector<std::string>{"diff", "--internal-diff", "--revision", "3", "."}));
}

TEST_F(DialogsTest, AddForceIsAddedAndKept) {
    // Item 3 is Force. There is no other button to turn off, so the second list is empty.
    host.AnswerDialog(kAddOk, [](std::span<far::FarDialogItem> items) { Choose(items, {3}, {}); });
    ShowPanel(PanelState::OfFolder(wc).CursorOn("a.c"));
    EXPECT_EQ(Run("&Add"), (std::vector<std::string>{"add", "--force", "a.c"}));
    // Changes nothing, so the --force below can only come from the state kept from the first
    // dialog.
    host.AnswerDialog(kAddOk);
    EXPECT_EQ(Run("&Add"), (std::vector<std::string>{"add", "--force", "a.c"}));
    ASSERT_EQ(host.dialogs.size(), 2u);
    ExpectLayout(host.dialogs[1], 28, 7,
                 {{far::DI_DOUBLEBOX, 3, 1, 24, 5, 0, 0, 0, ""},
                  {far::DI_BUTTON, 0, 4, 0, 0, 0, far::DIF_CENTERGROUP, 1, "OK"},
                  {far::DI_BUTTON, 0, 4, 0, 0, 0, far::DIF_CENTERGROUP, 0, "Cancel"},
                  {far::DI_CHECKBOX, 5, 2, 15, 0, 1, 0, 0, "Force"},
                  {far::DI_TEXT, 4, 3, 25, 8, 0, far::DIF_SEPARATOR, 0, ""}});
    // The first dialog opened with Force off, which shows that the tick in the second one was
    // carried over and is not the default.
    EXPECT_EQ(host.dialogs[0].before[3].Selected, 0);

    // Whole folder with Force: the entries svn status reports as unversioned,
    // by name (the helper answers the status too).
    UseHelper(
        "say '<status><target path=\".\"><entry path=\"new.c\">"
        "<wc-status item=\"unversioned\" props=\"none\"/></entry></target></status>' args '" +
        argumentsFile + "'");
    // No item is under the cursor now, so the whole folder is added. The helper's status names
    // new.c as unversioned, and that name is what the add has to receive, not the dot that update
    // and diff pass for a folder. Force is still on from the calls before.
    ShowPanel(PanelState::OfFolder(wc));
    host.AnswerDialog(kAddOk);
    EXPECT_EQ(Run("&Add"), (std::vector<std::string>{"add", "--force", "new.c"}));
}

}  // namespace
}  // namespace quibel::test
