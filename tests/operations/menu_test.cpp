// The operations menu: which menu a folder gets, and the ways it ends
// without one.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>

#include "operations/operation_table.hpp"
#include "platform/files.hpp"
#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

// The menu a place gets, as the operations table describes it.
std::string FolderNameOf(const std::string& folder) { return folder.substr(folder.find_last_of('/') + 1); }

// Walks the operations table in its own order and keeps the rows whose places bits include this
// place, so the result has one text per menu item. An empty string stands for a separator.
std::vector<std::string> MenuOf(Place place) {
    std::vector<std::string> texts;
    for (const OperationRow& row : Operations()) {
        if ((row.places & PlaceBit(place)) == 0) continue;
        // A separator goes in only along with the row it precedes, and not at the top: if the rows
        // before this one were all left out, texts is still empty and the menu starts with an
        // entry.
        if (row.separatorBefore && !texts.empty()) texts.emplace_back();
        texts.emplace_back(TestHost::Get().Text(row.menuText));
    }
    return texts;
}

// Counts separators too, because the host numbers its menu items that way. A text that isn't in
// the menu gives the menu's size, one past the last item.
int MenuIndexOf(Place place, const std::string& text) {
    const std::vector<std::string> texts = MenuOf(place);
    return static_cast<int>(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

// The set drops separators, order and repeats, so a test can say what a place must offer without
// fixing the layout. Its size also shows whether two entries have the same text.
std::set<std::string> EntriesOf(Place place) {
    std::set<std::string> entries;
    for (const std::string& text : MenuOf(place))
        if (!text.empty()) entries.insert(text);
    return entries;
}

// The operations menu has F1 as its break key (the legend); the Mark menu none.
void ExpectMenuShownAsTheHostWants(const MenuCall& menu, bool breaks = false) {
    EXPECT_EQ(menu.x, -1);
    EXPECT_EQ(menu.y, -1);
    EXPECT_EQ(menu.maxHeight, 0);
    EXPECT_EQ(menu.flags, far::DWORD{far::FMENU_WRAPMODE | far::FMENU_AUTOHIGHLIGHT});
    EXPECT_FALSE(menu.helpTopic.has_value());
    // The keys and the code go together: the code is where the host reports which break key was
    // pressed, so a menu passes both or neither.
    EXPECT_EQ(menu.hasBreakKeys, breaks);
    EXPECT_EQ(menu.hasBreakCode, breaks);
    for (const far::FarMenuItem& item : menu.items) EXPECT_EQ(item.Checked, 0);
}

std::vector<int> SelectedFlags(const MenuCall& menu) {
    std::vector<int> flags;
    for (const far::FarMenuItem& item : menu.items) flags.push_back(item.Selected);
    return flags;
}

// The cursor on the first entry; separators exactly where the texts are empty.
void ExpectMenu(const MenuCall& menu, Place place, const std::string& title) {
    ExpectMenuShownAsTheHostWants(menu, true);
    EXPECT_EQ(menu.title, title);
    EXPECT_EQ(menu.Texts(), MenuOf(place));
    // A menu of three items is expected to give {1, 0, 0}. The check for an empty vector keeps a
    // menu without items from writing past its end; the texts compared above then report the
    // failure.
    std::vector<int> selected(menu.items.size(), 0);
    if (!selected.empty()) selected[0] = 1;
    EXPECT_EQ(SelectedFlags(menu), selected);
    for (const far::FarMenuItem& item : menu.items) EXPECT_EQ(item.Separator, item.Text[0] == '\0' ? 1 : 0);
}

// The letter after '&' (UTF-8), in lower case as the host matches it:
// Latin and Cyrillic letters.
char32_t HotkeyOf(const std::string& text) {
    const auto amp = text.find('&');
    // 0 means no hotkey: there is no '&', or nothing comes after it. "E&xport..." gives 'x'.
    if (amp == std::string::npos || amp + 1 >= text.size()) return 0;
    // Reads 0 past the end, so a cut-off letter can't read outside the text. The cast keeps bytes
    // from 0x80 up positive; a signed char would turn them into huge values of char32_t.
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    char32_t letter = byte(amp + 1);
    // A lead byte of the form 110xxxxx starts a two-byte letter: it gives the upper five bits and
    // the next byte the lower six. For D0 96, (0x10 << 6) | 0x16 is U+0416, which the shift below
    // turns into U+0436.
    if ((letter & 0xE0) == 0xC0) letter = ((letter & 0x1F) << 6) | (byte(amp + 2) & 0x3F);
    if (letter >= U'A' && letter <= U'Z') letter += U'a' - U'A';
    if (letter >= U'\u0410' && letter <= U'\u042F') letter += 0x20;
    // This capital lies outside the run handled above, and its small letter is 0x50 further on
    // instead of 0x20.
    if (letter == U'\u0401') letter = U'\u0451';
    return letter;
}

void ExpectUniqueHotkeys(const std::vector<std::string>& texts) {
    std::set<char32_t> seen;
    for (const std::string& text : texts) {
        if (text.empty()) continue;
        const char32_t key = HotkeyOf(text);
        EXPECT_NE(key, 0u) << text << " has no hotkey";
        EXPECT_TRUE(seen.insert(key).second) << text << " shares its hotkey";
    }
}

TEST(OperationMenus, EveryEntryOfEveryMenuHasAHotkeyOfItsOwnInEveryLanguage) {
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        TestHost::Get().LoadLanguageFile(TestHost::LanguageFile(language));
        // Each place has a set of its own: two entries may share a letter as long as no menu shows
        // both.
        for (Place place : {Place::WorkingCopy, Place::UnversionedFolder, Place::Outside})
            ExpectUniqueHotkeys(MenuOf(place));
        std::vector<std::string> mark;
        for (const MarkEntry& entry : MarkEntries()) mark.emplace_back(TestHost::Get().Text(entry.menuText));
        ExpectUniqueHotkeys(mark);
        // The submenu is offered whole in a working copy.
        std::vector<std::string> branches;
        for (const OperationRow& row : BranchOperations()) branches.emplace_back(TestHost::Get().Text(row.menuText));
        ExpectUniqueHotkeys(branches);
    }
    // Puts the default language back, since the host object is shared and other tests look for
    // English texts. The checks above are all EXPECTs, so a failure doesn't skip this line.
    TestHost::Get().LoadLanguageFile(TestHost::LanguageFile());
}

TEST_F(OperationsTest, WorkingCopyGetsTheFullMenuAfterOneProbe) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    // The helper's exit code 0 is enough to pass for a working copy here: its one line of output
    // is no answer of svn info.
    UseRecordingHelper();
    // Answers are queued before the plugin is opened, because the call below returns only when the
    // menu has ended.
    host.EscapeMenu();
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);

    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"info", "--non-interactive"}));
    EXPECT_EQ(Runs(), 1u);
    ASSERT_EQ(host.menus.size(), 1u);
    ExpectMenu(host.menus[0], Place::WorkingCopy, "SVN: the whole folder " + FolderNameOf(wc));
    EXPECT_FALSE(host.menus[0].bottom.has_value());
    EXPECT_EQ(host.menus[0].items.size(), MenuOf(Place::WorkingCopy).size());
    // The probe's output is not shown, and Esc shows nothing either.
    EXPECT_TRUE(host.editors.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(OperationsTest, EachPlaceGetsTheMenuOfWhatCanWorkThere) {
    MakeWorkingCopy({{"a.c", "a\n"}, {"src/deep/b.c", "b\n"}});
    // svn keeps .svn at the root only: a folder below it is a working copy
    // too, and an unversioned one below that is inside it.
    ASSERT_TRUE(platform::MakeFolder(wc + "/new").ok());
    ASSERT_TRUE(platform::MakeFolder(wc + "/new/deeper").ok());
    const std::string plain = sandbox.Root() + "/plain";
    ASSERT_TRUE(platform::MakeFolder(plain).ok());
    WriteFile(plain + "/x.c", "x\n");
    // An administrative folder svn does not take for a working copy's.
    const std::string foreign = sandbox.Root() + "/foreign";
    // An empty .svn is enough to make the plugin ask svn, which is why this folder costs one run
    // and plain costs none; svn's refusal then puts it outside.
    ASSERT_TRUE(platform::MakeFolders(foreign + "/.svn").ok());
    WriteFile(foreign + "/x.c", "x\n");

    struct Case {
        std::string folder;
        Place place;
        std::optional<std::string> bottom;
        std::size_t svnRuns;  // one svn info inside a working copy; outside none is needed
    };
    const std::vector<Case> cases = {
        {wc, Place::WorkingCopy, std::nullopt, 1},
        {wc + "/src/deep", Place::WorkingCopy, std::nullopt, 1},
        {wc + "/new", Place::UnversionedFolder, "not under version control", 1},
        {wc + "/new/deeper", Place::UnversionedFolder, "not under version control", 1},
        {plain, Place::Outside, "not in a working copy", 0},
        {foreign, Place::Outside, "not in a working copy", 1},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.folder);
        for (bool selection : {false, true}) {
            host.menus.clear();
            host.runningDialogs.clear();
            PanelState panel = PanelState::OfFolder(example.folder);
            // The expected title below repeats this condition, so a folder with too few items to
            // select from is still expected to show the whole-folder title.
            if (selection && panel.items.size() > 1) panel.items.back().selected = true;
            ShowPanel(panel);
            host.EscapeMenu();
            EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
            ASSERT_EQ(host.menus.size(), 1u);
            ExpectMenu(host.menus[0], example.place,
                       selection && panel.items.size() > 1 ? "SVN: " + panel.items.back().name
                                                           : "SVN: the whole folder " + FolderNameOf(example.folder));
            EXPECT_EQ(host.menus[0].bottom, example.bottom);
            EXPECT_EQ(host.runningDialogs.size(), example.svnRuns);
        }
    }
    EXPECT_TRUE(host.messages.empty());
    // What the places must offer at least, whatever else the table adds.
    EXPECT_EQ(EntriesOf(Place::Outside), (std::set<std::string>{"Check&out...", "E&xport...", "&Branches >"}));
    const std::set<std::string> unversioned = EntriesOf(Place::UnversionedFolder);
    for (const char* entry : {"&Add", "Check&out...", "E&xport..."}) EXPECT_TRUE(unversioned.count(entry)) << entry;
    // Equal sizes mean that a working copy is offered each row of the table, and that no two of
    // them share a text, since the set would merge those.
    EXPECT_EQ(EntriesOf(Place::WorkingCopy).size(), Operations().size());
}

TEST_F(OperationsTest, ExportOutsideAWorkingCopyOpensItsDialog) {
    const std::string plain = sandbox.Root() + "/plain";
    ASSERT_TRUE(platform::MakeFolder(plain).ok());
    ShowFolder(plain);
    host.ChooseMenuText("E&xport...");
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_FALSE(host.dialogs.empty());
    const auto& items = host.dialogs[0].before;
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [](const far::FarDialogItem& item) { return std::string(item.Data) == "Export"; }));
}

TEST_F(OperationsTest, EscapeInMarkMenuReturnsToTheMainMenu) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    // The answers are used up in the order the menus open: the first picks Mark, the second leaves
    // the Mark menu, the third leaves the main menu it returns to.
    host.ChooseMenuText("Mar&k >");
    host.EscapeMenu();
    host.EscapeMenu();
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);

    ASSERT_EQ(host.menus.size(), 3u);
    const MenuCall& mark = host.menus[1];
    ExpectMenuShownAsTheHostWants(mark);
    EXPECT_EQ(mark.title, "SVN: Mark");
    EXPECT_FALSE(mark.bottom.has_value());
    EXPECT_EQ(mark.Texts(), (std::vector<std::string>{"&Modified", "&Conflicts", "&Out-of-date", "&Not in repository",
                                                      "C&hangelist..."}));
    EXPECT_EQ(SelectedFlags(mark), std::vector<int>({1, 0, 0, 0, 0}));
    ExpectMenu(host.menus[2], Place::WorkingCopy, "SVN: the whole folder " + FolderNameOf(wc));
    EXPECT_EQ(Runs(), 1u);  // only the probe
}

TEST_F(OperationsTest, MarkEntrySelectsByStatus) {
    MakeWorkingCopy({{"a.c", "a\n"}, {"b.c", "b\n"}});
    // The new text has another length than "b\n". svn compares size and time before content, so a
    // change made within the same instant is still noticed.
    WriteFile(wc + "/b.c", "changed\n");
    ShowFolder(wc);
    host.ChooseMenuText("Mar&k >");
    host.ChooseMenuText("&Modified");
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);

    const auto selection = std::find_if(host.controls.begin(), host.controls.end(),
                                        [](const ControlCall& call) { return call.command == far::FCTL_SETSELECTION; });
    ASSERT_NE(selection, host.controls.end());
    const PanelState& panel = host.ActivePanel();
    for (const PanelItemSpec& item : panel.items) EXPECT_EQ(item.selected, item.name == "b.c") << item.name;
}

TEST_F(OperationsTest, SvnThatCannotStartShowsNoMenu) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    // There is no such program, so the failure comes before the running dialog opens and is told
    // in one warning, without a second one from the menu code.
    setenv("SVN", "/no/such/svn", 1);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    EXPECT_TRUE(host.menus.empty());
    EXPECT_TRUE(host.runningDialogs.empty());
    // Run's own report of the failed start; the user chose not to open it.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].flags, far::DWORD{far::FMSG_WARNING});
    EXPECT_TRUE(host.editors.empty());
}

TEST_F(OperationsTest, BreakDuringTheProbeShowsNoMenu) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseHelper("sleep 20000");
    host.BreakRunningDialogAfter(std::chrono::milliseconds(200));
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    EXPECT_TRUE(host.menus.empty());
    ASSERT_EQ(Runs(), 1u);
    EXPECT_TRUE(host.runningDialogs[0].firstStopAt.has_value());
    EXPECT_TRUE(host.editors.empty());
}

TEST_F(OperationsTest, PanelThatIsNotAFilePanelIsLeftAlone) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    for (int type : {far::PTYPE_TREEPANEL, far::PTYPE_QVIEWPANEL, far::PTYPE_INFOPANEL}) {
        PanelState panel = PanelState::OfFolder(wc);
        panel.type = type;
        ShowPanel(panel);
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    }
    // The log spans all three rounds: one Control call each, which asks for the panel's kind, and
    // then neither a menu nor a message nor a dialog.
    EXPECT_EQ(host.callLog, std::vector<std::string>(3, "Control"));
}

TEST_F(OperationsTest, EmptyPanelAndLoneSvnFolderCountAsNothingSelected) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    // A default PanelState has no items at all, not even under the cursor, so the folder has to be
    // set by hand.
    PanelState empty;
    empty.curDir = wc;
    ShowPanel(empty);
    host.ChooseMenuText("&Log");
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].title, "SVN: the whole folder " + FolderNameOf(wc));
    // The helper keeps just its last run in the file, so the probe's arguments are gone by now.
    // "." as the target means the whole folder.
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"log", "."}));

    host.menus.clear();
    // .svn is the one thing selected and doesn't count as a target, so the operation falls back to
    // the folder and must not get ".svn" as an argument.
    ShowPanel(PanelState::OfFolder(wc).Select({".svn"}));
    host.ChooseMenuText("&Log");
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].title, "SVN: the whole folder " + FolderNameOf(wc));
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"log", "."}));
}

TEST_F(OperationsTest, MenuTitleNamesTheTarget) {
    MakeWorkingCopy({{"c1.txt", "1\n"}, {"c2.txt", "2\n"}, {"c3.txt", "3\n"}});
    UseRecordingHelper();
    struct Case {
        PanelState panel;
        std::string title;
    };
    // With nothing chosen the folder is named, the item under the cursor serves when none is
    // selected, a single selected item goes by its name, and three are given as a number.
    const std::vector<Case> cases = {
        {PanelState::OfFolder(wc), "SVN: the whole folder " + FolderNameOf(wc)},
        {PanelState::OfFolder(wc).CursorOn("c3.txt"), "SVN: c3.txt"},
        {PanelState::OfFolder(wc).Select({"c2.txt"}), "SVN: c2.txt"},
        {PanelState::OfFolder(wc).Select({"c1.txt", "c2.txt", "c3.txt"}), "SVN: 3 items"},
    };
    for (const Case& c : cases) {
        host.menus.clear();
        ShowPanel(c.panel);
        host.EscapeMenu();
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        ASSERT_EQ(host.menus.size(), 1u);
        EXPECT_EQ(host.menus[0].title, c.title);
    }
}

// F1 in the operations menu shows the legend, then the menu again.
TEST_F(OperationsTest, F1InTheMenuShowsTheLegend) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    host.PressMenuBreakKey(0);
    host.AnswerMessage(0);
    host.EscapeMenu();
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.menus.size(), 2u);
    EXPECT_TRUE(host.menus[0].hasBreakKeys && host.menus[0].hasBreakCode);
    ASSERT_EQ(host.messages.size(), 1u);
    // With FMSG_ALLINONE the host gets one string with the lines separated by newlines, the title
    // first, so item 0 holds the whole legend.
    const std::string legend = host.messages[0].items.at(0);
    EXPECT_EQ(legend.rfind("Quibel: the working-copy panel\n", 0), 0u) << legend;
    for (const char* part :
         {" MM text and properties modified", " M* changed here too", "Shift+F7: check the repository"})
        EXPECT_NE(legend.find(part), std::string::npos) << part;
    EXPECT_EQ(host.messages[0].flags, far::DWORD{far::FMSG_MB_OK | far::FMSG_LEFTALIGN | far::FMSG_ALLINONE});
    EXPECT_EQ(host.menus[1].Texts(), host.menus[0].Texts());
    EXPECT_EQ(Runs(), 1u);  // only the probe
}

// Log, Stat, Info, Diff and Blame only read: on the whole folder they run at
// once; on items, and for what changes the working copy, the confirmation stays.
TEST_F(OperationsTest, ReadingTheWholeFolderRunsWithoutConfirmation) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    // The first element names std::pair and so fixes the type; the bare braces after it convert to
    // a pair of const char pointers.
    for (const auto& [entry, subcommand] : {std::pair{"&Log", "log"}, {"&Stat", "status"}, {"In&fo", "info"}}) {
        SCOPED_TRACE(entry);
        host.messages.clear();
        ShowFolder(wc);
        host.ChooseMenuText(entry);
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(RecordedArguments().front(), subcommand);
    }
    host.messages.clear();
    ShowPanel(PanelState::OfFolder(wc).CursorOn("a.c"));
    host.ChooseMenuText("&Log");
    host.AnswerMessage(kConfirmOk);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"log", "a.c"}));
}

// A path one name short of what the system takes: the folder exists, but no
// file can be made in it.
std::string FolderWithoutRoomForAName(const std::string& root) {
    std::string path = root;
    // EXPECT and not ASSERT: ASSERT returns without a value and can't be used in a function that
    // returns a string.
    EXPECT_TRUE(platform::MakeFolder(path).ok());
    constexpr std::size_t kLength = 4090;  // PATH_MAX is 4096 with the NUL
    while (path.size() + 1 < kLength) {
        // Each round adds a slash and up to 200 letters, under the limit of 255 for one name. From
        // 3800 the path grows to 4001 and then takes 88 letters to reach 4090. The loop's + 1
        // leaves room for at least one letter, so no path ends in a slash.
        path += "/" + std::string(std::min<std::size_t>(200, kLength - path.size() - 1), 'd');
        EXPECT_TRUE(platform::MakeFolder(path).ok()) << path.size();
    }
    return path;
}

// A TMP that takes no file: the capture goes to the next folder that does.
TEST_F(OperationsTest, UnusableTmpFallsBackToTheNextFolder) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    const std::string full = FolderWithoutRoomForAName(sandbox.Root() + "/full");

    // For the probe: it runs with its capture in TMPDIR.
    setenv("TMP", full.c_str(), 1);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(Runs(), 1u);
    EXPECT_TRUE(host.messages.empty());
    host.menus.clear();

    // For the operation, after the probe had its capture.
    setenv("TMP", sandbox.Tmp().c_str(), 1);
    setenv("TMPDIR", sandbox.Tmp().c_str(), 1);
    ShowPanel(PanelState::OfFolder(wc).CursorOn("a.c"));
    // The script runs while the menu is open, which is after the probe has its capture and before
    // the operation asks for one, so just the operation meets the full folder.
    host.menuScript.push_back([&](const MenuCall&) {
        setenv("TMP", full.c_str(), 1);
        return MenuIndexOf(Place::WorkingCopy, "Bla&me");  // no question before the run
    });
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(Runs(), 3u);  // the first probe, this one and Blame
    setenv("TMP", sandbox.Tmp().c_str(), 1);
    EXPECT_EQ(FolderNames(full), std::vector<std::string>{});
}

}  // namespace
}  // namespace quibel::test
