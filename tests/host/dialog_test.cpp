/*
 * Exercises dialogs at two levels. The model tests hand keys and clicks straight to a DialogModel
 * and read back its places, focus and items. The running tests post keys to a Console, build a
 * DialogRun over an array of items and call Run, which blocks until the dialog closes and returns
 * the closing index, or -1 for Escape. That array carries both the input and the results. Dialog
 * procedures receive notifications during the run and act on the dialog through WithDialog and
 * Send.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/dialog.hpp"

namespace quibel::console {
namespace {

using namespace far;

// The item starts zeroed, so fields that are not set here, such as Selected and History, are zero
// or null until a test fills them in.
FarDialogItem Item(int type, int x1, int y1, int x2, int y2, DWORD flags, const char* data, int defaultButton = 0) {
    FarDialogItem item{};
    item.Type = type;
    item.X1 = x1, item.Y1 = y1, item.X2 = x2, item.Y2 = y2;
    item.Flags = flags;
    item.DefaultButton = defaultButton;
    // One byte is held back so that the zeroed last byte still ends the string when the text is
    // too long.
    std::strncpy(item.Data, data, sizeof item.Data - 1);
    return item;
}

// The checkout dialog as the plugin lays it out (76 x 12).
std::vector<FarDialogItem> CheckoutDialog() {
    // Tests and results refer to items by their index here: 1 is OK, 2 Cancel, 4 the URL, 6 the
    // destination, 8 the revision and 9 the check box. Inserting an item shifts all that follow
    // it.
    std::vector<FarDialogItem> items = {
        Item(DI_DOUBLEBOX, 3, 1, 72, 10, 0, "Checkout"),
        Item(DI_BUTTON, 0, 9, 0, 0, DIF_CENTERGROUP, "OK", 1),
        Item(DI_BUTTON, 0, 9, 0, 0, DIF_CENTERGROUP, "Cancel"),
        Item(DI_TEXT, 5, 2, 70, 0, 0, "Subversion &Repository URL:"),
        Item(DI_EDIT, 5, 3, 70, 0, DIF_HISTORY | DIF_USELASTHISTORY | DIF_SELECTONENTRY, ""),
        Item(DI_TEXT, 5, 5, 17, 0, 0, "Destinatio&n:"),
        Item(DI_EDIT, 18, 5, 50, 0, DIF_HISTORY | DIF_SELECTONENTRY, ""),
        Item(DI_TEXT, 5, 7, 17, 0, 0, "Revision:"),
        Item(DI_EDIT, 18, 7, 50, 0, DIF_HISTORY | DIF_SELECTONENTRY, ""),
        Item(DI_CHECKBOX, 55, 7, 65, 0, 0, "R&ecursive"),
        Item(DI_TEXT, 4, 4, 71, 6, DIF_SEPARATOR, ""),
        Item(DI_TEXT, 4, 8, 71, 10, DIF_SEPARATOR, ""),
    };
    items[4].History = "svnurl";
    items[6].History = "destination";
    items[8].History = "revision";
    items[9].Selected = 1;
    return items;
}

// Stores the closing index in closed, or -2 if the key did not close the dialog. -2 is used
// because -1 is already the result of Escape.
void Press(DialogModel& model, const Key& key, int* closed = nullptr) {
    int index = -2;
    const DialogModel::Action action = model.HandleKey(key, index);
    if (closed) *closed = action == DialogModel::Action::Close ? index : -2;
}

// Sends one key for each code point, so an accented letter is a single key press.
void Type(DialogModel& model, std::u32string_view text) {
    for (char32_t ch : text) Press(model, KeyForCharacter(ch));
}

TEST(DialogModel, LaysOutTheCheckoutDialogAsTheRecordsSay) {
    std::vector<FarDialogItem> items = CheckoutDialog();
    DialogModel model(items.data(), static_cast<int>(items.size()), 76, 12);
    // "{ OK }" and "[ Cancel ]" centred together on row 9, one blank apart.
    const ItemPlace& ok = model.Places()[1];
    const ItemPlace& cancel = model.Places()[2];
    EXPECT_EQ(ok.row, 9);
    EXPECT_EQ(ok.width, 6);
    EXPECT_EQ(cancel.column, ok.column + ok.width + 1);
    // The pair takes 6 + 1 + 10 = 17 cells, so OK starts at (76 - 17) / 2 = 29 and Cancel at 36.
    EXPECT_EQ(ok.column, (76 - (6 + 1 + 10)) / 2);
    // Both end columns belong to the field: 70 - 5 + 1 = 66.
    EXPECT_EQ(model.Places()[4].width, 66);

    Grid grid(12, 76);
    // Drawing at 0, 0 makes grid positions equal to the dialog's own coordinates, which the checks
    // below rely on.
    model.Draw(grid, 0, 0);
    EXPECT_NE(grid.RowText(1).find(" Checkout "), std::string::npos);
    EXPECT_NE(grid.RowText(2).find("Subversion Repository URL:"), std::string::npos);
    EXPECT_NE(grid.RowText(7).find("[x] Recursive"), std::string::npos);
    EXPECT_NE(grid.RowText(9).find("{ OK } [ Cancel ]"), std::string::npos);
    // The separator joins the double box on both sides.
    EXPECT_EQ(grid.At(4, 3).ch, U'╟');
    // The separator item itself spans columns 4 to 71, so the joints lie on the box's own edges,
    // columns 3 and 72.
    EXPECT_EQ(grid.At(4, 72).ch, U'╢');
}

TEST(DialogModel, FocusVisitsEnabledItemsInOrderAndHotkeysJump) {
    std::vector<FarDialogItem> items = CheckoutDialog();
    items[6].Flags |= DIF_DISABLE;
    DialogModel model(items.data(), static_cast<int>(items.size()), 76, 12);
    // Boxes and plain texts take no focus. The buttons come first because the order follows the
    // records, not the position on the screen.
    EXPECT_EQ(model.FocusOrder(), (std::vector<int>{1, 2, 4, 8, 9}));
    EXPECT_EQ(model.Focus(), 4);  // no item asks for the focus: the first field takes it
    Press(model, Key{far::VK_TAB, 0, 0});
    EXPECT_EQ(model.Focus(), 8);  // the disabled field is skipped
    Press(model, Key{far::VK_TAB, 0, 0});
    // From field 8 the first Tab reaches the check box, 9, and the second passes the end of the
    // list.
    Press(model, Key{far::VK_TAB, 0, 0});
    EXPECT_EQ(model.Focus(), 1);  // wraps
    Press(model, Key{far::VK_TAB, PKF_SHIFT, 0});
    EXPECT_EQ(model.Focus(), 9);
    // A label's hotkey focuses the field after it; a check box's toggles it.
    Press(model, Key{'R', PKF_ALT, 0});
    EXPECT_EQ(model.Focus(), 4);
    Press(model, Key{'E', PKF_ALT, 0});
    EXPECT_EQ(model.Focus(), 9);
    // The check box started at 1, so one hotkey press both moves the focus there and clears it.
    EXPECT_EQ(model.Items()[9].Selected, 0);
    // The disabled field's label leads nowhere it cannot go.
    Press(model, Key{'N', PKF_ALT, 0});
    EXPECT_NE(model.Focus(), 6);
}

TEST(DialogModel, EnterClosesWithTheDefaultButtonAndEscWithMinusOne) {
    std::vector<FarDialogItem> items = CheckoutDialog();
    DialogModel model(items.data(), static_cast<int>(items.size()), 76, 12);
    // On a field, Enter presses the item marked as default button, which is OK at index 1.
    model.SetFocus(4);
    int closed = -2;
    Press(model, Key{far::VK_RETURN, 0, 0}, &closed);
    EXPECT_EQ(closed, 1);
    // On a button, Enter presses that button and not the default one. The model still takes keys
    // after reporting Close, so one model serves all three checks.
    model.SetFocus(2);
    Press(model, Key{far::VK_RETURN, 0, 0}, &closed);
    EXPECT_EQ(closed, 2);
    Press(model, Key{far::VK_ESCAPE, 0, 0}, &closed);
    EXPECT_EQ(closed, -1);
}

TEST(DialogModel, SelectOnEntryReplacesTheTextAndEditingKeysWork) {
    std::vector<FarDialogItem> items = CheckoutDialog();
    std::strcpy(items[8].Data, "HEAD");
    DialogModel model(items.data(), static_cast<int>(items.size()), 76, 12);
    // Gaining the focus selects the text, so the first typed character replaces "HEAD" and the
    // second is added after it.
    model.SetFocus(8);
    Type(model, U"42");
    EXPECT_EQ(model.EditText(8), "42");
    Press(model, Key{far::VK_HOME, 0, 0});
    // With é put in front the text is "é42", and Backspace at the end leaves "é4". Delete at the
    // start must then remove é as one character, although it takes two bytes in UTF-8.
    Type(model, U"é");
    Press(model, Key{far::VK_END, 0, 0});
    Press(model, Key{far::VK_BACK, 0, 0});
    EXPECT_EQ(model.EditText(8), "é4");
    Press(model, Key{far::VK_HOME, 0, 0});
    Press(model, Key{far::VK_DELETE, 0, 0});
    EXPECT_EQ(model.EditText(8), "4");
}

TEST(DialogModel, RadioButtonsOfAGroupExcludeEachOther) {
    // DIF_GROUP marks the first button of a group, which runs on to the next marked one: items 1
    // and 2 form one group, items 3 and 4 the other.
    std::vector<FarDialogItem> items = {
        Item(DI_DOUBLEBOX, 3, 1, 47, 12, 0, ""),
        Item(DI_RADIOBUTTON, 5, 2, 35, 0, DIF_GROUP, "Working copy"),
        Item(DI_RADIOBUTTON, 5, 3, 36, 0, 0, "Specific revision (-r)"),
        Item(DI_RADIOBUTTON, 5, 8, 35, 0, DIF_GROUP, "Default SVN text diff"),
        Item(DI_RADIOBUTTON, 5, 9, 36, 0, DIF_DISABLE, "External diff"),
        Item(DI_TEXT, 0, 1, 0, 0, DIF_CENTERGROUP, "Compare"),
    };
    items[1].Selected = 1;
    items[3].Selected = 1;
    DialogModel model(items.data(), static_cast<int>(items.size()), 51, 14);
    // Item 4 is missing because it is disabled.
    EXPECT_EQ(model.FocusOrder(), (std::vector<int>{1, 2, 3}));
    model.SetFocus(2);
    Press(model, Key{far::VK_SPACE, 0, U' '});
    EXPECT_EQ(model.Items()[1].Selected, 0);
    EXPECT_EQ(model.Items()[2].Selected, 1);
    EXPECT_EQ(model.Items()[3].Selected, 1);  // the other group keeps its choice
    // A lone centred text stands in the middle of its row: the title.
    EXPECT_EQ(model.Places()[5].column, (51 - 7) / 2);
}

// Members are built in the order of declaration, so output has to stand before the console that is
// constructed from it. The -1 leaves the console without a keyboard, and the posted keys are the
// only input.
class RunningDialogTest : public ::testing::Test {
protected:
    NullOutput output{25, 80};
    Console console{output, -1};
    HistoryStore history;
};

TEST_F(RunningDialogTest, ResultsAndHistoryAreWrittenBackWhenTheDialogCloses) {
    // The order of these calls matters: the entry added last is the newest and stands at the front
    // of the list.
    history.Add("svnurl", "file:///older");
    history.Add("svnurl", "file:///newest");
    std::vector<FarDialogItem> items = CheckoutDialog();
    // Alt+N goes to the destination, then text, Enter presses OK.
    console.PostKeys({Key{'N', PKF_ALT, 0}, KeyForCharacter('w'), KeyForCharacter('c'), Key{'E', PKF_ALT, 0},
                      Key{far::VK_RETURN, 0, 0}});
    DialogRun run(console, history, DialogRequest{-1, -1, 76, 12, items.data(), static_cast<int>(items.size())});
    EXPECT_EQ(run.Run(), 1);
    EXPECT_STREQ(items[4].Data, "file:///newest");  // the newest history entry filled the empty field
    EXPECT_STREQ(items[6].Data, "wc");
    // Alt+E cleared the box and took the focus. Enter on a check box still presses the default
    // button, so the run ended with 1.
    EXPECT_EQ(items[9].Selected, 0);
    EXPECT_EQ(history.Entries("destination"), (std::vector<std::string>{"wc"}));
    EXPECT_EQ(history.Entries("svnurl").front(), "file:///newest");
}

TEST_F(RunningDialogTest, EscapeLeavesTheHistoryAlone) {
    std::vector<FarDialogItem> items = CheckoutDialog();
    // The x is really typed into the destination first, so the empty history below shows that
    // cancelling discards a changed field.
    console.PostKeys({Key{'N', PKF_ALT, 0}, KeyForCharacter('x'), Key{far::VK_ESCAPE, 0, 0}});
    DialogRun run(console, history, DialogRequest{-1, -1, 76, 12, items.data(), static_cast<int>(items.size())});
    EXPECT_EQ(run.Run(), -1);
    EXPECT_TRUE(history.Entries("destination").empty());
}

// The running dialog of svn: a worker thread started by DN_INITDIALOG closes it.
struct Watcher {
    // A test must join this thread before its Watcher goes out of scope: the thread holds a
    // pointer to the Watcher, and destroying a joinable std::thread ends the program.
    std::thread thread;
    std::chrono::milliseconds delay{0};
    std::vector<std::pair<int, int>> closes;  // (Param1 of DN_CLOSE, answer)
    bool refuseFirstClose = false;
    // Atomic because the worker thread writes it while the test runs on another thread.
    std::atomic<bool> sent{false};
};

// The procedure has no state argument on later calls, so it keeps the pointer that DN_INITDIALOG
// delivers, which is the last field of the DialogRequest. Being static, it serves one watched
// dialog at a time.
intptr WatchedProcedure(HANDLE dialog, int message, int param1, intptr param2) {
    static Watcher* watcher = nullptr;
    if (message == DN_INITDIALOG) {
        watcher = reinterpret_cast<Watcher*>(param2);
        // The worker takes its own copy of the pointer, so it does not depend on the static
        // variable, which a later dialog sets anew.
        watcher->thread = std::thread([dialog, w = watcher] {
            std::this_thread::sleep_for(w->delay);
            // The worker knows just the handle and reaches the run through WithDialog. The 2
            // becomes Param1 of DN_CLOSE and, if accepted, the result of Run.
            DialogRun::WithDialog(dialog, [](DialogRun& run) { return run.Send(DM_CLOSE, 2, 0); });
            w->sent = true;
        });
        return 1;
    }
    if (message == DN_CLOSE) {
        // Zero refuses the close and 1 accepts it. The list must be tested before the entry is
        // added, or the first close would not be recognised as the first.
        const int answer = watcher->refuseFirstClose && watcher->closes.empty() ? 0 : 1;
        watcher->closes.emplace_back(param1, answer);
        return answer;
    }
    return DefaultDialogAnswer(message);
}

std::vector<FarDialogItem> RunningItems() {
    // The items have indexes 0 and 1, so a result of 2 can come only from the worker's DM_CLOSE
    // and not from the Break button.
    return {Item(DI_DOUBLEBOX, 3, 1, 38, 5, 0, "SVN Running..."),
            Item(DI_BUTTON, 0, 4, 0, 0, DIF_CENTERGROUP, "Break", 1)};
}

TEST_F(RunningDialogTest, ACloseSentFromAnotherThreadBeforeTheLoopIsHonoured) {
    Watcher watcher;
    std::vector<FarDialogItem> items = RunningItems();
    DialogRun run(console, history,
                  DialogRequest{-1, -1, 42, 7, items.data(), 2, WatchedProcedure, reinterpret_cast<intptr>(&watcher)});
    const int result = run.Run();
    // The join comes before the checks so that the worker is finished when they read what it
    // shares with the test.
    watcher.thread.join();
    EXPECT_EQ(result, 2);
    // Exactly one entry is expected: the early close must reach the procedure, and must not be
    // announced twice.
    EXPECT_EQ(watcher.closes, (std::vector<std::pair<int, int>>{{2, 1}}));
}

TEST_F(RunningDialogTest, ACloseFromAnotherThreadWakesTheWaitingDialogAtOnce) {
    Watcher watcher;
    // The delay gives Run time to reach its wait, so this covers the case the previous test does
    // not.
    watcher.delay = std::chrono::milliseconds(200);
    std::vector<FarDialogItem> items = RunningItems();
    DialogRun run(console, history,
                  DialogRequest{-1, -1, 42, 7, items.data(), 2, WatchedProcedure, reinterpret_cast<intptr>(&watcher)});
    // The loop has no keyboard and no time-out: only the wake-up can end it.
    const int result = run.Run();
    watcher.thread.join();
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(watcher.sent);
}

TEST_F(RunningDialogTest, TheProcedureCanRefuseToClose) {
    Watcher watcher;
    watcher.refuseFirstClose = true;
    // The pause leaves time for the posted Escape to be handled first, which the order of the
    // expected entries depends on.
    watcher.delay = std::chrono::milliseconds(50);
    std::vector<FarDialogItem> items = RunningItems();
    // Esc first (refused), then the watcher's close is accepted.
    console.PostKeys({Key{far::VK_ESCAPE, 0, 0}});
    DialogRun run(console, history,
                  DialogRequest{-1, -1, 42, 7, items.data(), 2, WatchedProcedure, reinterpret_cast<intptr>(&watcher)});
    const int result = run.Run();
    watcher.thread.join();
    EXPECT_EQ(result, 2);
    // Escape arrives as -1 and is answered 0, so the dialog goes on running. The worker's 2 is
    // then answered 1 and ends it.
    EXPECT_EQ(watcher.closes, (std::vector<std::pair<int, int>>{{-1, 0}, {2, 1}}));
}

// A procedure that moves the choice to the second radio button when the edit
// changes, through a copy of each button as the update dialog's does; it
// counts the changes it hears of.
int editChanges = 0;

// The item is read into a local copy, changed and written back whole, so its other fields keep
// their values. The function returns void because ASSERT_EQ cannot be used in the lambda below,
// which returns a value.
void SelectThroughCopy(DialogRun& run, int index, int selected) {
    FarDialogItem item{};
    ASSERT_EQ(run.Send(DM_GETDLGITEM, index, reinterpret_cast<intptr>(&item)), 1);
    item.Selected = selected;
    ASSERT_EQ(run.Send(DM_SETDLGITEM, index, reinterpret_cast<intptr>(&item)), 1);
}

intptr CheckOnEditChange(HANDLE dialog, int message, int param1, intptr) {
    // Param1 is the index of the changed item, and 3 is the edit field in the test below. Changes
    // elsewhere are not counted.
    if (message == DN_EDITCHANGE && param1 == 3) {
        ++editChanges;
        DialogRun::WithDialog(dialog, [](DialogRun& run) {
            // The old choice is cleared explicitly before the new one is set, so the procedure
            // itself leaves one button selected.
            SelectThroughCopy(run, 1, 0);
            SelectThroughCopy(run, 2, 1);
            return 1;
        });
    }
    return DefaultDialogAnswer(message);
}

TEST_F(RunningDialogTest, TypingOrPickingFromTheHistoryTellsTheProcedureWhichCanCheckAButton) {
    history.Add("revision", "154");
    struct Case {
        std::vector<Key> keys;
        const char* text;
        int changes;
    };
    // In the first case Ctrl+Down opens the history, one Enter picks 154 and another closes the
    // dialog. The pick counts as one change, while typing "42" counts as two, one for each
    // character. In the last case nothing changes, so the first radio button keeps the choice.
    const std::vector<Case> cases = {
        {{Key{far::VK_DOWN, PKF_CONTROL, 0}, Key{far::VK_RETURN, 0, 0}, Key{far::VK_RETURN, 0, 0}}, "154", 1},
        {{KeyForCharacter('4'), KeyForCharacter('2'), Key{far::VK_RETURN, 0, 0}}, "42", 2},
        {{Key{far::VK_RETURN, 0, 0}}, "", 0},
    };
    for (const Case& example : cases) {
        // The counter is global and would otherwise carry over from the previous case.
        editChanges = 0;
        std::vector<FarDialogItem> items = {
            Item(DI_DOUBLEBOX, 3, 1, 47, 9, 0, ""),
            Item(DI_RADIOBUTTON, 5, 2, 35, 0, DIF_GROUP, "to current branch"),
            Item(DI_RADIOBUTTON, 5, 3, 36, 0, 0, "to a specific revision"),
            Item(DI_EDIT, 6, 4, 22, 0, DIF_HISTORY, ""),
            Item(DI_BUTTON, 0, 8, 0, 0, DIF_CENTERGROUP, "OK", 1),
        };
        items[1].Selected = 1;
        items[3].History = "revision";
        console.PostKeys(example.keys);
        DialogRun run(console, history, DialogRequest{-1, -1, 51, 11, items.data(), 5, CheckOnEditChange, 0});
        // 4 is the index of OK, the default button.
        EXPECT_EQ(run.Run(), 4) << example.text;
        EXPECT_STREQ(items[3].Data, example.text);
        EXPECT_EQ(editChanges, example.changes) << example.text;
        EXPECT_EQ(items[1].Selected, example.changes == 0 ? 1 : 0) << example.text;
        EXPECT_EQ(items[2].Selected, example.changes == 0 ? 0 : 1) << example.text;
    }
}

TEST_F(RunningDialogTest, ADialogLargerThanTheScreenSaysSo) {
    // The screen has 8 rows of 50 cells, too few in both directions for a dialog of 76 by 12. The
    // note is expected on row 7, the last one.
    NullOutput small(8, 50);
    Console tiny(small, -1);
    std::vector<FarDialogItem> items = CheckoutDialog();
    tiny.PostKeys({Key{far::VK_ESCAPE, 0, 0}});
    DialogRun run(tiny, history, DialogRequest{-1, -1, 76, 12, items.data(), static_cast<int>(items.size())});
    EXPECT_EQ(run.Run(), -1);
    // The last frame drawn while it ran shows the corner of the dialog and the note.
    EXPECT_NE(tiny.LastFrame().RowText(7).find("Screen too small: this dialog needs 76x12"), std::string::npos);
    EXPECT_NE(tiny.LastFrame().RowText(1).find("Checko"), std::string::npos);
}

}  // namespace
}  // namespace quibel::console

namespace quibel::console {
namespace {

// A procedure that counts DN_ENTERIDLE and, from it, sets a text with
// DM_SETTEXTPTR; at the fifth it closes the dialog.
struct IdleCounter {
    int idles = 0;
    // The text is kept here because DM_SETTEXTPTR is handed a pointer into it, and the counter
    // outlives the run.
    std::string text;
};

intptr IdleProcedure(HANDLE dialog, int message, int, intptr param2) {
    static IdleCounter* counter = nullptr;
    if (message == DN_INITDIALOG) counter = reinterpret_cast<IdleCounter*>(param2);
    if (message != DN_ENTERIDLE) return DefaultDialogAnswer(message);
    // The count goes up before the text is built, so the first text is "idle 1" and the fifth call
    // is the one that closes.
    counter->text = "idle " + std::to_string(++counter->idles);
    DialogRun::WithDialog(dialog, [&](DialogRun& run) {
        run.Send(DM_SETTEXTPTR, 1, reinterpret_cast<intptr>(counter->text.c_str()));
        // 2 is the index of OK, so the run ends as if that button had been pressed, though no key
        // was posted.
        return counter->idles == 5 ? run.Send(DM_CLOSE, 2, 0) : 0;
    });
    return 0;
}

// No key arrives: the procedure still hears DN_ENTERIDLE, again and again.
TEST(IdleDialog, ProcedureHearsIdleWhileWaitingAndSetsTexts) {
    NullOutput output{25, 80};
    Console console{output, -1};
    HistoryStore history;
    IdleCounter counter;
    std::vector<FarDialogItem> items = {Item(DI_DOUBLEBOX, 3, 1, 38, 5, 0, "Waiting"), Item(DI_TEXT, 5, 2, 0, 0, 0, ""),
                                        Item(DI_BUTTON, 0, 4, 0, 0, DIF_CENTERGROUP, "OK", 1)};
    DialogRun run(console, history,
                  DialogRequest{-1, -1, 42, 7, items.data(), 3, IdleProcedure, reinterpret_cast<intptr>(&counter)});
    EXPECT_EQ(run.Run(), 2);
    EXPECT_EQ(counter.idles, 5);
    // The search is for "idle 4" because the fifth text is set in the same call that closes the
    // dialog and may never be drawn. The fourth was followed by another wait.
    bool shown = false;
    for (int row = 0; row < console.Rows(); ++row)
        shown = shown || console.LastFrame().RowText(row).find("idle 4") != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST(PasswordEdit, IsShownMaskedAndNeverKeptInAHistory) {
    NullOutput output{25, 80};
    Console console{output, -1};
    HistoryStore history;
    std::vector<FarDialogItem> items = {Item(DI_DOUBLEBOX, 3, 1, 38, 5, 0, "Log in"),
                                        Item(DI_PSWEDIT, 5, 2, 30, 0, DIF_HISTORY, ""),
                                        Item(DI_BUTTON, 0, 4, 0, 0, DIF_CENTERGROUP, "OK", 1)};
    // The field asks for a history by flag and by name, so the empty list below shows that a
    // password field is left out despite the request.
    items[1].History = "passwords";
    console.PostKeys({KeyForCharacter('p'), KeyForCharacter('w'), Key{far::VK_RETURN, 0, 0}});
    DialogRun run(console, history, DialogRequest{-1, -1, 42, 7, items.data(), 3});
    EXPECT_EQ(run.Run(), 2);
    // Masking affects the display only: the caller receives the text as typed.
    EXPECT_STREQ(items[1].Data, "pw");
    EXPECT_TRUE(history.Entries("passwords").empty());
    bool masked = false;
    for (int row = 0; row < console.Rows(); ++row) {
        // No row may contain the typed text, and none of the dialog's own labels contains "pw", so
        // a match could only come from the field.
        EXPECT_EQ(console.LastFrame().RowText(row).find("pw"), std::string::npos);
        masked = masked || console.LastFrame().RowText(row).find("**") != std::string::npos;
    }
    EXPECT_TRUE(masked);
}

TEST(DialogModel, AClickFocusesTheItemUnderItAndPressesIt) {
    std::vector<FarDialogItem> items = CheckoutDialog();
    DialogModel model(items.data(), static_cast<int>(items.size()), 76, 12);
    int closed = -2;
    // Row comes first, then column. HandleClick fills in closed when the click presses a button.
    const auto click = [&](int row, int column) { return model.HandleClick(row, column, closed); };
    EXPECT_EQ(click(5, 20), DialogModel::Action::None);  // the destination field
    EXPECT_EQ(model.Focus(), 6);
    // The check box begins at column 55, so column 56 falls inside its brackets. It started
    // checked.
    click(7, 56);  // Recursive: unchecked by the click
    EXPECT_EQ(model.Focus(), 9);
    EXPECT_EQ(model.Items()[9].Selected, 0);
    click(1, 1);  // nothing there
    EXPECT_EQ(model.Focus(), 9);
    const ItemPlace& cancel = model.Places()[2];
    // The last cell of the button still counts as part of it. Without the - 1 the click would land
    // just past its end.
    EXPECT_EQ(click(cancel.row, cancel.column + cancel.width - 1), DialogModel::Action::Close);
    EXPECT_EQ(closed, 2);
}

}  // namespace
}  // namespace quibel::console
