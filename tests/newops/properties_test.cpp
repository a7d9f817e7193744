// The properties panel: listing with the local letters, F3, F4, F7 and F8 on
// a file and recursively on a folder, every byte of a value kept.
#include <sys/stat.h>

#include "panel/panel_entry.hpp"
#include "panel/properties_panel.hpp"
#include "tests/newops/branches_fixture.hpp"

namespace quibel::test {
namespace {

namespace dialog = property_dialog;

// Fixture for the properties panel, on a working copy with a file at the top and files one and two
// folders down, so that recursion has somewhere to go. A test scripts the answers for dialogs,
// editor and message boxes on the host first, then presses a key, because the key press runs the
// whole operation before it returns. Results are mostly read back through svn, so they show what
// was really stored and not just what the panel displays.
class PropertiesTest : public BranchesTest {
protected:
    void SetUp() override {
        BranchesTest::SetUp();
        MakeWorkingCopy({{"a.txt", "a\n"}, {"sub/s.txt", "s\n"}, {"sub/deep/d.txt", "d\n"}});
    }

    // An empty item leaves the cursor unset, which opens the properties of the folder itself. The
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value, so a test goes on after a failure here with the invalid handle.
    far::HANDLE OpenOn(const std::string& item) {
        const far::HANDLE panel =
            Choose(item.empty() ? PanelState::OfFolder(wc) : PanelState::OfFolder(wc).CursorOn(item), "&Properties");
        EXPECT_NE(panel, far::INVALID_HANDLE_VALUE);
        return panel;
    }

    // F7 with name and value typed, the editor and Recursive as given.
    void AnswerAdd(const std::string& name, const std::string& value, bool inEditor = false, bool recursive = false) {
        // The lambda copies its arguments: it runs when the dialog is shown, after this function
        // has returned and its references may have died. Text longer than an item's Data would be
        // cut to fit, with its terminator kept.
        host.AnswerDialog(dialog::kOk, [=](std::span<far::FarDialogItem> items) {
            std::snprintf(items[dialog::kName].Data, sizeof items[dialog::kName].Data, "%s", name.c_str());
            std::snprintf(items[dialog::kValue].Data, sizeof items[dialog::kValue].Data, "%s", value.c_str());
            items[dialog::kInEditor].Selected = inEditor;
            items[dialog::kRecursive].Selected = recursive;
        });
    }
};

TEST_F(PropertiesTest, EachPropertyIsAnItemWithItsFirstLineAndWhatChangedLocally) {
    sandbox.Svn({"propset", "svn:eol-style", "native", Wc("a.txt")});
    sandbox.Svn({"propset", "my:kept", "same", Wc("a.txt")});
    sandbox.Svn({"propset", "my:changed", "before", Wc("a.txt")});
    // The commit splits the setup in two. What was set before it is the base, and the three
    // commands after it make one modified, one added and one deleted property, while my:kept stays
    // as committed and gets a blank mark.
    sandbox.Svn({"commit", "-m", "props", wc});
    sandbox.Svn({"propset", "my:changed", "after\nsecond line\n", Wc("a.txt")});
    sandbox.Svn({"propset", "my:new", "n", Wc("a.txt")});
    sandbox.Svn({"propdel", "svn:eol-style", Wc("a.txt")});

    const far::HANDLE panel = OpenOn("a.txt");
    // Rows are in name order, and a value is cut at its first line break, so "after\nsecond
    // line\n" is listed as "after". The deleted property still has a row, with the value it had
    // when committed.
    EXPECT_EQ(Listed(panel), (std::vector<ListedProperty>{{"M", "my:changed", "after"},
                                                          {" ", "my:kept", "same"},
                                                          {"A", "my:new", "n"},
                                                          {"D", "svn:eol-style", "native"}}));
    // F3 hands the viewer the whole value, both lines and the final line break, where the list had
    // only the first line.
    EXPECT_EQ(Press(panel, far::VK_F3, "my:changed"), 1);
    ASSERT_EQ(host.viewers.size(), 1u);
    EXPECT_EQ(host.viewers[0].content, "after\nsecond line\n");
    EXPECT_EQ(host.viewers[0].title, "SVN property my:changed");
    // ".." is the host's: it leaves the panel for the folder.
    EXPECT_EQ(Press(panel, far::VK_F3, ".."), 0);
    EXPECT_EQ(host.Plugin().SetDirectory(panel, "..", 0), 1);
    // Stops the test if nothing was recorded, as back() on an empty container is undefined.
    ASSERT_FALSE(host.controls.empty());
    EXPECT_EQ(host.controls.back().command, far::FCTL_CLOSEPLUGIN);
    EXPECT_EQ(host.controls.back().text, wc);
    Close(panel);
}

TEST_F(PropertiesTest, EditingAndAddingKeepEveryLineAndByte) {
    // The length must be given: the first byte is zero, so building the string from the bare
    // literal would give an empty one. The eight bytes are 00, 01, ff, CR, LF and the three
    // letters of "end".
    const std::string binary("\x00\x01\xff\r\nend", 8);
    const std::pair<const char*, std::string> values[] = {
        {"one line", "one line"},
        {"several lines", "*.o\n*.log\nbuild\n"},
        {"bytes", binary},
    };
    sandbox.Svn({"propset", "my:value", "first", Wc("a.txt")});
    const far::HANDLE panel = OpenOn("a.txt");
    for (const auto& [label, value] : values) {
        SCOPED_TRACE(label);
        // Read afresh in each round, since the value to find in the editor is the one the round
        // before saved: "first", then "one line", then the three patterns.
        const std::string before = Property("my:value", Wc("a.txt"));
        EditorSaves(value);
        EXPECT_EQ(Press(panel, far::VK_F4, "my:value"), 1);
        EXPECT_EQ(Property("my:value", Wc("a.txt")), value);
        // The editor opens on the value as svn holds it.
        EXPECT_EQ(host.editors.back().content, before);
    }
    // F7: the value typed in the dialog, or written in the editor.
    AnswerAdd("my:typed", "typed value");
    EXPECT_EQ(Press(panel, far::VK_F7, ".."), 1);
    EXPECT_EQ(Property("my:typed", Wc("a.txt")), "typed value");
    // With the editor chosen, the typed value is only the starting text. The editor opens on
    // "starts here", and what it saves becomes the property.
    AnswerAdd("my:lines", "starts here", true);
    EditorSaves("starts here\nand goes on\n");
    EXPECT_EQ(Press(panel, far::VK_F7, ".."), 1);
    EXPECT_EQ(host.editors.back().content, "starts here");
    EXPECT_EQ(Property("my:lines", Wc("a.txt")), "starts here\nand goes on\n");
    // Leaving the editor unsaved changes nothing.
    host.editorScript.push_back([](const std::string&) { return far::EEC_NOT_MODIFIED; });
    // The scripted editor reports that nothing was modified, so the value typed in the dialog
    // earlier must still be there.
    EXPECT_EQ(Press(panel, far::VK_F4, "my:typed"), 1);
    EXPECT_EQ(Property("my:typed", Wc("a.txt")), "typed value");
    Close(panel);
}

TEST_F(PropertiesTest, SvnChecksSvnValuesAndItsWordsAreShown) {
    const far::HANDLE panel = OpenOn("a.txt");
    AnswerAdd("svn:eol-style", "bogus");
    EXPECT_EQ(Press(panel, far::VK_F7, ".."), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    const std::vector<std::string>& lines = host.messages[0].items;
    // Searches each line of the box, so the test depends neither on where svn's error stands among
    // them nor on the text around it.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("E135001: Unrecognized line ending style 'bogus'") != std::string::npos;
    })) << ::testing::PrintToString(lines);
    // The refused value left nothing behind: svn lists no property on the file, and the panel has
    // no row.
    EXPECT_EQ(sandbox.Svn({"proplist", Wc("a.txt")}).out, "");
    EXPECT_EQ(Listed(panel), std::vector<ListedProperty>{});
    // A name svn would read as an option is refused before svn runs.
    AnswerAdd("-R", "x");
    // A second dialog answer, for the dialog that returns after the refusal; -1 leaves it without
    // choosing a button.
    host.AnswerDialog(-1);
    EXPECT_EQ(Press(panel, far::VK_F7, ".."), 1);
    EXPECT_EQ(MessageTexts().back(), "Subversion\nA property needs a name.");
    Close(panel);
}

TEST_F(PropertiesTest, OnAFolderSettingAndDeletingCanBeRecursive) {
    const far::HANDLE panel = OpenOn("sub");
    AnswerAdd("my:tree", "t", false, true);
    EXPECT_EQ(Press(panel, far::VK_F7, ".."), 1);
    // svn:externals keeps its lines.
    AnswerAdd("svn:externals", "", true);
    // The typed value was empty, so both lines come from the editor.
    EditorSaves("^/sub/s.txt x.txt\n^/a.txt y.txt\n");
    EXPECT_EQ(Press(panel, far::VK_F7, ".."), 1);
    EXPECT_EQ(Property("svn:externals", Wc("sub")), "^/sub/s.txt x.txt\n^/a.txt y.txt\n");
    // The recursive add reached the folder, its subfolder and the files at both depths.
    for (const char* path : {"sub", "sub/s.txt", "sub/deep", "sub/deep/d.txt"})
        EXPECT_EQ(Property("my:tree", Wc(path)), "t") << path;
    // F4 on the folder asks where: this folder only.
    EditorSaves("top");
    // Button 0 sets the folder alone, which is why sub reads "top" below while sub/s.txt keeps
    // "t".
    host.AnswerMessage(0);
    EXPECT_EQ(Press(panel, far::VK_F4, "my:tree"), 1);
    EXPECT_EQ(Property("my:tree", Wc("sub")), "top");
    EXPECT_EQ(Property("my:tree", Wc("sub/s.txt")), "t");
    EXPECT_EQ(host.messages.back().items.at(1), "Set my:tree on the folder sub:");

    // F8: Cancel keeps it, Delete takes the folder's, Recursively everyone's.
    host.AnswerMessage(2);
    EXPECT_EQ(Press(panel, far::VK_F8, "my:tree"), 1);
    EXPECT_EQ(host.messages.back().items.at(1), "Delete the property my:tree of sub?");
    EXPECT_EQ(Property("my:tree", Wc("sub")), "top");
    // Button 1 is the recursive delete, button 2 above was Cancel. Property gives an empty string
    // once the property is gone, which is what the loop checks.
    host.AnswerMessage(1);
    EXPECT_EQ(Press(panel, far::VK_F8, "my:tree"), 1);
    for (const char* path : {"sub", "sub/s.txt", "sub/deep/d.txt"})
        EXPECT_EQ(Property("my:tree", Wc(path)), "") << path;
    Close(panel);
}

TEST_F(PropertiesTest, TheWholeFolderAndASelectionOfProperties) {
    sandbox.Svn({"propset", "my:one", "1", wc});
    sandbox.Svn({"propset", "my:two", "2", wc});
    sandbox.Svn({"propset", "my:three", "3", wc});
    const far::HANDLE panel = OpenOn("");
    ASSERT_EQ(Listed(panel).size(), 3u);
    host.AnswerMessage(0);
    // The selection decides, not the cursor: the cursor is on my:one, but both selected properties
    // are counted in the question and deleted. my:three, not selected, stays.
    EXPECT_EQ(Press(panel, far::VK_F8, "my:one", {"my:one", "my:two"}), 1);
    EXPECT_EQ(host.messages.back().items.at(1), "Delete 2 properties of wc?");
    EXPECT_EQ(sandbox.Svn({"proplist", "-q", wc}).out, "  my:three\n");
    // The mark is A because the three properties were set on the folder without a commit.
    EXPECT_EQ(Listed(panel), (std::vector<ListedProperty>{{"A", "my:three", "3"}}));
    Close(panel);
}

TEST_F(PropertiesTest, SeveralItemsAreRefused) {
    // Calls Choose directly, as OpenOn would report the expected invalid handle as a failure.
    EXPECT_EQ(Choose(PanelState::OfFolder(wc).Select({"a.txt", "sub"}), "&Properties"), far::INVALID_HANDLE_VALUE);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(MessageTexts().back(), "Subversion\nProperties works on one item at a time.");
}

}  // namespace
}  // namespace quibel::test

namespace quibel::test {
namespace {

// The revision properties of a revision, as the history panel is to open
// them: editing one changes the repository, so it is asked first.
TEST_F(PropertiesTest, RevisionPropertiesAreListedAndChangedAfterAQuestion) {
    // Subversion refuses to change a revision property unless the repository has this hook and it
    // succeeds. The script just exits with 0, and it must be executable to be run, hence the
    // chmod.
    const std::string hook = sandbox.Root() + "/repo/hooks/pre-revprop-change";
    WriteFile(hook, "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod(hook.c_str(), 0755), 0);
    PropertyOwner owner;
    owner.folder = wc;
    owner.revision = "1";
    owner.url = repositoryUrl;
    // Opens the panel by a direct call with an owner naming a revision and a repository URL, not
    // through the menu. So the test also makes the host's calls itself: get the items, free them,
    // process a key, close.
    const far::HANDLE panel = OpenPropertiesPanel(owner);
    host.pluginPanel = PanelState{};
    far::PluginPanelItem* items = nullptr;
    int count = 0;
    ASSERT_EQ(PropertiesGetFindData(panel, &items, &count), 1);
    std::vector<std::string> names;
    // The names are copied into strings here because the items are given back to the panel on the
    // next line and must not be read after that.
    for (int i = 0; i < count; ++i) names.emplace_back(items[i].FindData.cFileName);
    PropertiesFreeFindData(panel, items);
    EXPECT_EQ(names, (std::vector<std::string>{"svn:author", "svn:date", "svn:log"}));

    PanelState state;
    state.plugin = true;
    state.items = {{".."}, {"svn:author"}, {"svn:date"}, {"svn:log"}};
    // The key call carries no property name, so the panel state the host reports has to put the
    // cursor on svn:log before F4 is pressed.
    host.pluginPanel = state.CursorOn("svn:log");
    EditorSaves("a better message\nof two lines\n");
    host.AnswerMessage(1);  // Cancel
    EXPECT_EQ(PropertiesProcessKey(panel, far::VK_F4, 0), 1);
    EXPECT_NE(sandbox.Svn({"propget", "--revprop", "-r", "1", "svn:log", repositoryUrl}).out,
              "a better message\nof two lines\n\n");
    EditorSaves("a better message\nof two lines\n");
    host.AnswerMessage(0);
    EXPECT_EQ(PropertiesProcessKey(panel, far::VK_F4, 0), 1);
    EXPECT_EQ(MessageTexts().back(), "Subversion\nChange svn:log of revision 1 in the repository?");
    // The expected text ends in two line breaks: one belongs to the saved message, the other is
    // added by svn propget when it prints a value.
    EXPECT_EQ(sandbox.Svn({"propget", "--revprop", "-r", "1", "svn:log", repositoryUrl}).out,
              "a better message\nof two lines\n\n");
    ClosePanel(panel);
}

}  // namespace
}  // namespace quibel::test
