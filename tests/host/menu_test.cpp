/*
 * Runs menus and message boxes without a terminal: keys are handed straight to the windows, and
 * drawing goes to a grid in memory. A spec describes the window; HandleKey then returns None while
 * it stays open, or an outcome that ends it, after which the chosen index can be read. For
 * messages there is a step before this, in which flags and raw strings are turned into the spec.
 */
#include <gtest/gtest.h>

#include "host/menu.hpp"
#include "host/message_box.hpp"

namespace quibel::console {
namespace {

using namespace far;

MenuSpec OperationsMenu(bool autoHighlight) {
    MenuSpec menuSpec;
    menuSpec.title = "SVN: Current Dir";
    menuSpec.wrap = true;
    menuSpec.autoHighlight = autoHighlight;
    // The empty text becomes a separator but still takes index 3, so "plain" is 4, "&Mark >" is 5
    // and "lower" is 6. The tests below rely on these positions.
    for (const char* text : {"&Update...", "&Commit", "R&esolved", "", "plain", "&Mark >", "lower"})
        menuSpec.entries.push_back(MenuEntry{text, *text == 0});
    menuSpec.entries[0].selected = true;
    return menuSpec;
}

// The result has one lower-case letter for each entry, at the same index, and 0 where there is
// none. The separator stays 0 even with automatic hotkeys.
TEST(MenuHotkeys, ComeFromTheMarkerAndAutomaticallyFromFreeLetters) {
    EXPECT_EQ(MenuHotkeys(OperationsMenu(false)), (std::vector<char32_t>{U'u', U'c', U'e', 0, 0, U'm', 0}));
    // Automatic hotkeys skip the letters already taken ("plain": p; "lower": l).
    EXPECT_EQ(MenuHotkeys(OperationsMenu(true)), (std::vector<char32_t>{U'u', U'c', U'e', 0, U'p', U'm', U'l'}));
}

TEST(MenuWindow, HotkeyChoosesAndCursorSkipsSeparatorsAndWraps) {
    MenuWindow menu(OperationsMenu(true));
    EXPECT_EQ(menu.Cursor(), 0);
    EXPECT_EQ(menu.HandleKey(Key{far::VK_UP, 0, 0}), MenuWindow::Outcome::None);
    EXPECT_EQ(menu.Cursor(), 6);  // wrapped to the last entry
    // Three steps up from 6: to 5, to 4, then over the separator at 3 to 2.
    menu.HandleKey(Key{far::VK_UP, 0, 0});
    menu.HandleKey(Key{far::VK_UP, 0, 0});
    menu.HandleKey(Key{far::VK_UP, 0, 0});
    EXPECT_EQ(menu.Cursor(), 2);  // the separator was skipped
    // The capital letter finds the marker in "R&esolved", and the choice moves to that entry at
    // once, without Enter.
    EXPECT_EQ(menu.HandleKey(KeyForCharacter('E')), MenuWindow::Outcome::Chosen);
    EXPECT_EQ(menu.Result().index, 2);

    MenuWindow again(OperationsMenu(true));
    // Alt with the letter chooses as the plain letter does.
    EXPECT_EQ(again.HandleKey(Key{'M', PKF_ALT, 0}), MenuWindow::Outcome::Chosen);
    EXPECT_EQ(again.Result().index, 5);
}

TEST(MenuWindow, BreakKeysEndTheMenuWithTheirIndex) {
    MenuSpec menuSpec = OperationsMenu(false);
    menuSpec.breakKeys = {Key{far::VK_F4, 0, 0}, Key{far::VK_DELETE, PKF_SHIFT, 0}};
    MenuWindow menu(menuSpec);
    menu.HandleKey(Key{far::VK_DOWN, 0, 0});
    // The two results are both 1 here but mean different things: index is the entry under the
    // cursor after one step down, breakCode the place of Shift+Del in breakKeys.
    EXPECT_EQ(menu.HandleKey(Key{far::VK_DELETE, PKF_SHIFT, 0}), MenuWindow::Outcome::Broken);
    EXPECT_EQ(menu.Result().index, 1);
    EXPECT_EQ(menu.Result().breakCode, 1);
    // Esc is not among the break keys, so it cancels instead. A new window is used because the
    // first has already ended.
    EXPECT_EQ(MenuWindow(menuSpec).HandleKey(Key{far::VK_ESCAPE, 0, 0}), MenuWindow::Outcome::Cancelled);
}

TEST(MenuWindow, DrawsTitleBottomAndTheAutomaticHotkey) {
    MenuSpec menuSpec = OperationsMenu(true);
    menuSpec.bottom = "no module here";
    MenuWindow menu(menuSpec);
    Grid grid(24, 80);
    menu.Draw(grid);
    // All rows are joined because the test does not depend on where the menu is placed.
    std::string all;
    for (int row = 0; row < 24; ++row) all += grid.RowText(row) + "\n";
    EXPECT_NE(all.find(" SVN: Current Dir "), std::string::npos);
    EXPECT_NE(all.find(" no module here "), std::string::npos);
    EXPECT_NE(all.find("Update..."), std::string::npos);
    // The markers only name the hotkeys and must not reach the screen.
    EXPECT_EQ(all.find("&"), std::string::npos);
}

TEST(MessageFromItems, SplitsTheOneTextOrTakesTitleLinesAndButtons) {
    const char* text = "Subversion\nShow log for 2 item(s)?\na.c\nb c.txt\n";
    // With FMSG_ALLINONE the items pointer is really one string, hence the cast, and both counts
    // are 0. Its first line is the title and the rest the text; the final newline adds no empty
    // line. The buttons come from the FMSG_MB flag.
    const MessageSpec allInOne = MessageFromItems(FMSG_MB_OKCANCEL | FMSG_ALLINONE | FMSG_LEFTALIGN,
                                                  reinterpret_cast<const char* const*>(text), 0, 0);
    EXPECT_EQ(allInOne.title, "Subversion");
    EXPECT_EQ(allInOne.lines, (std::vector<std::string>{"Show log for 2 item(s)?", "a.c", "b c.txt"}));
    EXPECT_EQ(allInOne.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_TRUE(allInOne.leftAlign);
    EXPECT_FALSE(allInOne.warning);

    const char* items[] = {"Subversion", "svn ended with exit code 1", "Show output", "OK"};
    // Without that flag the first item is the title and the last two of the four are the buttons,
    // leaving one line between.
    const MessageSpec listed = MessageFromItems(FMSG_WARNING, items, 4, 2);
    EXPECT_EQ(listed.title, "Subversion");
    EXPECT_EQ(listed.lines, (std::vector<std::string>{"svn ended with exit code 1"}));
    EXPECT_EQ(listed.buttons, (std::vector<std::string>{"Show output", "OK"}));
    EXPECT_TRUE(listed.warning);

    const char* error = "Error\n Revision is required";
    const MessageSpec ok =
        MessageFromItems(FMSG_WARNING | FMSG_ALLINONE | FMSG_MB_OK, reinterpret_cast<const char* const*>(error), 0, 0);
    // The leading blank of a line is kept.
    EXPECT_EQ(ok.lines, (std::vector<std::string>{" Revision is required"}));
    EXPECT_EQ(ok.buttons, (std::vector<std::string>{"OK"}));
}

TEST(MessageWindow, ButtonsAnswerByIndexAndEscWithMinusOne) {
    MessageWindow window(MessageSpec{"Quit", {"Sure?"}, {"&Yes", "&No"}, false, false});
    EXPECT_EQ(window.HandleKey(KeyForCharacter('n')), MessageWindow::Outcome::Chosen);
    EXPECT_EQ(window.Chosen(), 1);
    MessageWindow other(MessageSpec{"Quit", {"Sure?"}, {"OK", "Cancel"}, false, false});
    // The first button has the focus at the start, so one step right makes Enter choose index 1.
    other.HandleKey(Key{far::VK_RIGHT, 0, 0});
    EXPECT_EQ(other.HandleKey(Key{far::VK_RETURN, 0, 0}), MessageWindow::Outcome::Chosen);
    EXPECT_EQ(other.Chosen(), 1);
    // Esc replaces the earlier choice with -1.
    EXPECT_EQ(other.HandleKey(Key{far::VK_ESCAPE, 0, 0}), MessageWindow::Outcome::Cancelled);
    EXPECT_EQ(other.Chosen(), -1);
}

}  // namespace
}  // namespace quibel::console
