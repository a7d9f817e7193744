// The panel's keys: F3's quick menu, Ctrl+Enter, Shift+Esc.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/files.hpp"
#include "tests/panel/panel_fixture.hpp"

namespace quibel::test {
namespace {

// Presses keys on an open panel over a fake host and checks two things: what Key returns (1 when
// the plugin took the key, 0 when the host is to act on it) and what the host recorded as menus,
// editors, messages and controls. A test opens a folder, places cursor and selection, queues the
// answers the host will give, then presses the key; the answers come first because the menu or box
// opens inside Key. Svn is the real program unless a test puts the helper in its place before the
// first listing. The helper can write its arguments to a file, which is read back to check the
// exact command line.
std::vector<std::string> Arguments(const std::string& file) {
    std::vector<std::string> arguments;
    std::string current;
    for (char c : ReadFile(file)) {
        // The zero byte ends an argument, so "log\0main.c\0" gives {"log", "main.c"}, an argument
        // with a space stays whole and an empty one is kept. Text after the last zero byte would
        // be dropped.
        if (c == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return arguments;
}

class KeysTest : public PanelTest {
protected:
    // A failed ASSERT here leaves only this helper; the calling test goes on with its next line.
    void OpenMixed() {
        wc = MakeMixedWorkingCopy();
        ASSERT_NE(Open(wc), far::INVALID_HANDLE_VALUE);
    }

    // The plugin finds svn once: a test that needs the helper uses it from the
    // first run on, listings included. Each run follows the script of its time.
    void UseHelper(const std::string& script) {
        // The last argument of setenv lets a later call replace the value, so a test can change
        // the script between two runs.
        setenv("SVN", QUIBEL_TEST_HELPER, 1);
        setenv("QBHELPER_SCRIPT", script.c_str(), 1);
    }

    // The next runs record their arguments.
    std::string RecordArguments() {
        // Each run starts the file afresh, so after several runs it holds the arguments of the
        // last one.
        const std::string file = sandbox.Root() + "/args";
        UseHelper("args " + file + " say output");
        return file;
    }

    // Empty until OpenMixed has run.
    std::string wc;
};

TEST_F(KeysTest, F3WithModifiersOrOutsideAWorkingCopyIsTheHosts) {
    OpenMixed();
    ShowPanel("main.c");
    // Key must return 0 for each modifier alone and for Ctrl+Shift together, so a check that looks
    // for one exact state only would show here.
    for (unsigned state : {unsigned{far::PKF_ALT}, unsigned{far::PKF_CONTROL}, unsigned{far::PKF_SHIFT},
                           unsigned{far::PKF_PREPROCESS}, unsigned{far::PKF_CONTROL | far::PKF_SHIFT}})
        EXPECT_EQ(Key(far::VK_F3, state), 0) << state;
    EXPECT_TRUE(host.menus.empty());
    // Ends the first panel so that the second half starts anew. With the call below and gtest's
    // own after the body, TearDown runs three times in this test and has to bear that.
    TearDown();

    // The test removes this folder itself at the end, after the panel on it is gone.
    const std::string plain = MakeTemporaryFolder();
    WriteFile(plain + "/main.c", "x\n");
    Open(plain);
    ShowPanel("main.c");
    EXPECT_EQ(Key(far::VK_F3), 0);
    EXPECT_TRUE(host.menus.empty());
    TearDown();
    RemoveTree(plain);
}

TEST_F(KeysTest, F3OnAFileWithoutStatusLetsTheHostViewIt) {
    OpenMixed();
    // Each ShowPanel lists the folder once, which makes the two svn runs counted below; F3 itself
    // adds none.
    for (const char* name : {"notes.txt", "build.o"}) {
        ShowPanel(name);
        EXPECT_EQ(Key(far::VK_F3), 0) << name;
    }
    EXPECT_TRUE(host.menus.empty());
    EXPECT_EQ(SvnRuns(), 2);  // the two listings only
}

TEST_F(KeysTest, F3OnAModifiedFileOffersViewLogDiffBlameAndInfo) {
    OpenMixed();
    ShowPanel("main.c");
    host.EscapeMenu();
    // Esc in the menu still counts as handled: a 0 here would let the host open its viewer
    // although the user backed out.
    EXPECT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.menus.size(), 1u);
    // Later F3 presses add to host.menus, so this reference is read only before the next key.
    const MenuCall& menu = host.menus[0];
    EXPECT_EQ(menu.title, "View main.c");
    EXPECT_EQ(menu.Texts(), (std::vector<std::string>{"&View main.c", "&Log main.c", "&Diff main.c", "&Blame main.c",
                                                      "&Info main.c", "&History main.c"}));
    EXPECT_EQ(menu.flags, far::FMENU_WRAPMODE);
    EXPECT_EQ(std::vector<int>({menu.x, menu.y, menu.maxHeight}), std::vector<int>({-1, -1, 0}));
    EXPECT_FALSE(menu.bottom.has_value());
    EXPECT_FALSE(menu.helpTopic.has_value());
    EXPECT_FALSE(menu.hasBreakKeys || menu.hasBreakCode);
    // View is preselected and nothing else is, so the loop starts at 1.
    EXPECT_EQ(menu.items[0].Selected, 1);
    for (std::size_t i = 1; i < menu.items.size(); ++i) EXPECT_EQ(menu.items[i].Selected, 0);
    EXPECT_EQ(SvnRuns(), 1);  // Esc ran nothing

    // View is the one choice here that answers 0 and starts no svn; Log and Diff below answer 1,
    // as the plugin does their work.
    host.ChooseMenuIndex(0);
    EXPECT_EQ(Key(far::VK_F3), 0);  // the host's viewer follows
    EXPECT_EQ(SvnRuns(), 1);

    host.ChooseMenuText("&Log main.c");
    EXPECT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("initial import"), std::string::npos) << host.editors[0].content;

    host.ChooseMenuText("&Diff main.c");
    EXPECT_EQ(Key(far::VK_F3), 1);
    // The editors add up over the test: index 0 is still the log, index 1 the diff.
    ASSERT_EQ(host.editors.size(), 2u);
    EXPECT_NE(host.editors[1].content.find("Index: main.c"), std::string::npos) << host.editors[1].content;
    EXPECT_NE(host.editors[1].content.find("+int main(void);"), std::string::npos);

    EXPECT_TRUE(host.messages.empty());
    // The output shown in the two editors must leave no file behind once the keys have been
    // handled.
    ExpectNothingLeftInTmp();
}

// Log and Blame only for what the repository has (not a plain addition),
// Diff for a change of text or properties and a conflict.
TEST_F(KeysTest, F3OffersWhatTheItemsStateAllows) {
    OpenMixed();
    // The texts are compared as whole lists, so an entry too many, one missing or one out of place
    // fails. copy.c is an addition too, but one with history, hence its Log and Blame where new.c
    // has neither.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"new.c", {"&View new.c", "&Info new.c"}},
        {"copy.c", {"&View copy.c", "&Log copy.c", "&Blame copy.c", "&Info copy.c", "&History copy.c"}},
        {"keep.c", {"&View keep.c", "&Log keep.c", "&Blame keep.c", "&Info keep.c", "&History keep.c"}},
        {"lib.c", {"&View lib.c", "&Log lib.c", "&Diff lib.c", "&Blame lib.c", "&Info lib.c", "&History lib.c"}},
        {"conf.c", {"&View conf.c", "&Log conf.c", "&Diff conf.c", "&Blame conf.c", "&Info conf.c", "&History conf.c"}},
    };
    for (const auto& [name, texts] : cases) {
        // Without this, the size check and menus[0] would see the menu of the name before.
        host.menus.clear();
        ShowPanel(name);
        host.EscapeMenu();
        EXPECT_EQ(Key(far::VK_F3), 1) << name;
        ASSERT_EQ(host.menus.size(), 1u) << name;
        EXPECT_EQ(host.menus[0].Texts(), texts) << name;
    }
}

TEST_F(KeysTest, F1ShowsTheLegend) {
    OpenMixed();
    ShowPanel("main.c");
    host.AnswerMessage(0);
    EXPECT_EQ(Key(far::VK_F1), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with"; the lines after the heading are free to change.
    EXPECT_EQ(host.messages[0].items.at(0).rfind("Quibel: the working-copy panel\n", 0), 0u);
    EXPECT_EQ(Key(far::VK_F1, far::PKF_SHIFT), 0);
}

TEST_F(KeysTest, FailingLogIsReportedFailingDiffIsNot) {
    // The helper must be in place before the panel opens, as svn is looked up once; the first
    // script therefore has to serve the listing.
    UseHelper(StatusXml({{"main.c", "modified"}}));
    OpenMixed();
    ShowPanel("main.c");
    // The listing has been read by now, so this script meets only the runs F3 starts.
    UseHelper("warn 'svn: E170013: Unable to connect\\n' exit 1");
    // The menu of a modified file is View, Log, Diff, Blame, Info, History: index 1 is Log and
    // index 2, further down, is Diff.
    host.ChooseMenuIndex(1);
    // The answer counts buttons, not lines of the box: 0 is Show output, 1 is OK.
    host.AnswerMessage(0);  // Show output
    EXPECT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    // at() throws when the box has fewer lines, which gtest reports as a failure instead of
    // reading past the end.
    EXPECT_EQ(host.messages[0].items.at(1), "svn ended with exit code 1");
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("E170013"), std::string::npos);

    // Diff's exit code is not shown; svn's error is, in the box.
    host.ChooseMenuIndex(2);
    host.AnswerMessage(0);  // Show output
    EXPECT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].items,
              (std::vector<std::string>{"Subversion", "OK", "svn: E170013: Unable to connect", "Show output", "OK"}));
    ASSERT_EQ(host.editors.size(), 2u);
    EXPECT_NE(host.editors[1].content.find("E170013"), std::string::npos);
    ExpectNothingLeftInTmp();
}

TEST_F(KeysTest, SelectionAddsLogAndDiffOfAllSelectedNames) {
    OpenMixed();
    // The cursor on an unversioned file still opens the menu for the selection.
    ShowPanel("notes.txt", {"v@2.c", "-dash.c", "a b.c"});
    host.EscapeMenu();
    EXPECT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.menus.size(), 1u);
    // The 3 counts the selected names only; the file under the cursor is not among them and,
    // having no status, gets just View. The letters g and f differ from the L and D of the
    // single-file entries, which can stand in the same menu.
    EXPECT_EQ(host.menus[0].Texts(),
              (std::vector<std::string>{"&View notes.txt", "", "Lo&g 3 files", "Di&ff 3 files"}));
    EXPECT_EQ(host.menus[0].items[1].Separator, 1);

    // Real svn: one diff of the three, each name reaching svn whole.
    host.ChooseMenuText("Di&ff 3 files");
    EXPECT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.editors.size(), 1u);
    const std::string& diff = host.editors[0].content;
    // Only the presence of the three headers is checked here; the order of the names is the matter
    // of the next test.
    for (const char* index : {"Index: -dash.c", "Index: a b.c", "Index: v@2.c"})
        EXPECT_NE(diff.find(index), std::string::npos) << index << "\n" << diff;
    // One run for the listing and one for the diff, which takes all three names at once.
    EXPECT_EQ(SvnRuns(), 2);

    // Real svn: the log of each, under its name, in the host's order.
    host.ChooseMenuText("Lo&g 3 files");
    EXPECT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.editors.size(), 2u);
    const std::string& log = host.editors[1].content;
    // The search for each heading starts where the one before was found, so the three must appear
    // in this order; a heading that stands too early is not found again and ends the test.
    std::size_t from = 0;
    for (const char* name : {"-dash.c", "a b.c", "v@2.c"}) {
        from = log.find(std::string("====== ") + name + " ======\n", from);
        ASSERT_NE(from, std::string::npos) << name << "\n" << log;
        EXPECT_NE(log.find("initial import", from), std::string::npos) << log;
    }
    EXPECT_TRUE(host.messages.empty());
    ExpectNothingLeftInTmp();
}

// The names in the order of the host's selection, each one argument, made safe
// from svn's reading of '-' and '@' (svn diff reads no '@' in local paths).
TEST_F(KeysTest, SelectedNamesReachSvnInTheHostsOrder) {
    UseHelper(StatusXml({{"main.c", "modified"}}));
    OpenMixed();
    ShowPanel("main.c", {"v@2.c", "-dash.c", "a b.c"});
    // Only now, since the listing above still needed the status script.
    const std::string argsFile = RecordArguments();
    // svn log takes one working-copy path at a time: one run each, the last
    // one's arguments kept.
    host.ChooseMenuText("Lo&g 3 files");
    EXPECT_EQ(Key(far::VK_F3), 1);
    EXPECT_EQ(Arguments(argsFile), (std::vector<std::string>{"log", "v@2.c@"}));
    host.ChooseMenuText("Di&ff 3 files");
    EXPECT_EQ(Key(far::VK_F3), 1);
    // "./" keeps svn from reading -dash.c as an option, and the name with a space arrives as one
    // argument without quotes.
    EXPECT_EQ(Arguments(argsFile), (std::vector<std::string>{"diff", "./-dash.c", "a b.c", "v@2.c"}));
    // The single-file entry takes the file under the cursor and leaves the three selected names
    // alone.
    host.ChooseMenuText("&Log main.c");
    EXPECT_EQ(Key(far::VK_F3), 1);
    EXPECT_EQ(Arguments(argsFile), (std::vector<std::string>{"log", "main.c"}));
    // One editor per command: the log of three files took three runs but opened once.
    EXPECT_EQ(host.editors.size(), 3u);
    ExpectNothingLeftInTmp();
}

TEST_F(KeysTest, F3RunsInThePanelsFolderAndHandlesAnyName) {
    OpenMixed();
    ASSERT_EQ(SetDirectory("sub"), 1);
    // SetDirectory moves the plugin's panel; folder is the test's own record of the place and is
    // set to match by hand.
    folder = wc + "/sub";
    ShowPanel("inner.c");
    // The host moved the process elsewhere since the listing.
    ASSERT_EQ(chdir(sandbox.Root().c_str()), 0);
    // Index 2 is Diff for a modified file. Run from the sandbox's root, svn would not find inner.c
    // under its bare name.
    host.ChooseMenuIndex(2);
    EXPECT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("Index: inner.c"), std::string::npos) << host.editors[0].content;

    ASSERT_EQ(SetDirectory(".."), 1);
    folder = wc;
    for (const char* name : {"\xC3\xA9t\xC3\xA9.c", "-dash.c", "v@2.c", "a b.c"}) {
        ShowPanel(name);
        // Cleared for each name, so that editors[0] is the diff of this one.
        host.editors.clear();
        host.ChooseMenuIndex(2);
        EXPECT_EQ(Key(far::VK_F3), 1);
        ASSERT_EQ(host.editors.size(), 1u);
        EXPECT_NE(host.editors[0].content.find(std::string("Index: ") + name), std::string::npos)
            << host.editors[0].content;
    }
    EXPECT_TRUE(host.messages.empty());
    ExpectNothingLeftInTmp();
}

TEST_F(KeysTest, LongNamesAreShortenedAtTheFrontInTheMenu) {
    // 240 + 6 = 246 bytes, still within the 255 a file name may have on Linux.
    const std::string name = std::string(240, 'n') + "-end.c";
    UseHelper(StatusXml({{name, "normal"}}));
    OpenMixed();
    WriteFile(wc + "/" + name, "long\n");
    // The file was written after the panel opened, so the folder is listed once more.
    List();
    // The full path does not fit the record: the item carries the bare name.
    host.pluginPanel->CursorOn(name);
    host.EscapeMenu();
    EXPECT_EQ(Key(far::VK_F3), 1);
    ASSERT_EQ(host.menus.size(), 1u);
    const MenuCall& menu = host.menus[0];
    ASSERT_TRUE(menu.title.has_value());
    // "View " and "..." take 8 of the 79 bytes, which leaves the last 71 of the name.
    EXPECT_EQ(menu.title->size(), 79u);
    EXPECT_EQ(menu.title->rfind("View ...", 0), 0u);
    const std::vector<std::string> texts = menu.Texts();
    ASSERT_EQ(texts.size(), 5u);  // view, log, blame, info, history
    for (const std::string& text : texts) {
        // For "&Log " and "..." that is 8 bytes and 119 of the name. The end survives, so the
        // extension can still be read.
        EXPECT_EQ(text.size(), 127u) << text;
        EXPECT_EQ(text.substr(text.size() - 6), "-end.c");
    }
    EXPECT_EQ(texts[1].rfind("&Log ...nnn", 0), 0u);

    const std::string argsFile = RecordArguments();
    host.ChooseMenuIndex(1);
    EXPECT_EQ(Key(far::VK_F3), 1);
    // The cut is for display only: svn gets the name in full.
    EXPECT_EQ(Arguments(argsFile), (std::vector<std::string>{"log", name}));
}

// A TMP that no file name fits under: the capture goes to the next folder.
TEST_F(KeysTest, F3WithAnUnusableTmpUsesTheNextFolder) {
    OpenMixed();
    ShowPanel("main.c");
    std::string deep = sandbox.Root() + "/deep";
    ASSERT_TRUE(platform::MakeFolder(deep).ok());
    while (deep.size() < 4085) {
        // Each part is at most 200 bytes, below the limit for one name, and the last is cut to end
        // at 4085 exactly: from 3900, 184 letters and a slash are added. Linux allows 4095 bytes
        // in a path, so 10 remain for a slash and a file name.
        deep += "/" + std::string(std::min<std::size_t>(200, 4085 - deep.size() - 1), 'd');
        ASSERT_TRUE(platform::MakeFolder(deep).ok());
    }
    setenv("TMP", deep.c_str(), 1);
    host.ChooseMenuIndex(1);
    EXPECT_EQ(Key(far::VK_F3), 1);
    // The listing, made before TMP changed, and the log.
    EXPECT_EQ(SvnRuns(), 2);
    EXPECT_EQ(host.editors.size(), 1u);
    EXPECT_TRUE(FolderNames(deep).empty());
}

TEST_F(KeysTest, CtrlEnterPutsTheBareNameOnTheCommandLine) {
    OpenMixed();
    ShowPanel("main.c");
    EXPECT_EQ(Key(far::VK_RETURN, far::PKF_CONTROL), 1);
    // The space after the name lets the user type on at once. The items carry full paths, yet only
    // the bare name goes in, in quotes when it holds a space, as below.
    EXPECT_EQ(host.commandLineText, "main.c ");
    ASSERT_FALSE(host.controls.empty());
    EXPECT_EQ(host.controls.back().command, far::FCTL_INSERTCMDLINE);
    // The command line does not belong to one panel, so no panel handle is passed, unlike the
    // closing call in the Shift+Esc test.
    EXPECT_EQ(host.controls.back().panel, far::INVALID_HANDLE_VALUE);

    host.commandLineText.clear();
    host.pluginPanel->CursorOn(Full("a b.c"));
    EXPECT_EQ(Key(far::VK_RETURN, far::PKF_CONTROL), 1);
    EXPECT_EQ(host.commandLineText, "'a b.c' ");

    host.commandLineText.clear();
    EXPECT_EQ(Key(far::VK_RETURN, 0), 0);
    EXPECT_EQ(Key(far::VK_RETURN, far::PKF_CONTROL | far::PKF_SHIFT), 0);
    EXPECT_EQ(host.commandLineText, "");

    // With no item under the cursor there is no name to insert, and the key goes back to the host.
    host.pluginPanel->items.clear();
    EXPECT_EQ(Key(far::VK_RETURN, far::PKF_CONTROL), 0);
}

TEST_F(KeysTest, ShiftEscClosesOnTheFolderReachedByNavigation) {
    OpenMixed();
    host.controls.clear();  // the panel info read when the panel opened
    EXPECT_EQ(Key(far::VK_ESCAPE, 0), 0);
    EXPECT_EQ(Key(far::VK_ESCAPE, far::PKF_SHIFT | far::PKF_CONTROL), 0);
    EXPECT_TRUE(host.controls.empty());
    // Down two folders and up one ends in sub, which is neither the folder opened nor the deepest
    // one visited.
    ASSERT_EQ(SetDirectory("sub"), 1);
    ASSERT_EQ(SetDirectory("deeper"), 1);
    ASSERT_EQ(SetDirectory(".."), 1);
    EXPECT_EQ(Key(far::VK_ESCAPE, far::PKF_SHIFT), 1);
    ASSERT_EQ(host.controls.size(), 1u);
    EXPECT_EQ(host.controls[0].command, far::FCTL_CLOSEPLUGIN);
    EXPECT_EQ(host.controls[0].panel, panel);
    // The folder goes along with the closing call, so the host's panel can carry on there.
    EXPECT_EQ(host.controls[0].text, wc + "/sub");
}

TEST_F(KeysTest, OtherKeysAreTheHosts) {
    OpenMixed();
    ShowPanel("main.c");
    // Unmodified keys, among them one plain letter: each must come back as 0.
    for (int key : {int{far::VK_F4}, int{far::VK_F5}, int{far::VK_DELETE}, int{'A'}}) EXPECT_EQ(Key(key, 0), 0) << key;
    EXPECT_TRUE(host.menus.empty());
    EXPECT_TRUE(host.controls.size() <= 1u);  // nothing but FCTL_GETPANELINFO, if at all
}

}  // namespace
}  // namespace quibel::test
