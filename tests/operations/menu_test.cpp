// The operations menu: which menu a folder gets, and the ways it ends
// without one.
#include <algorithm>
#include <cstdlib>

#include "platform/files.hpp"
#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

const std::vector<std::string> kFullMenu = {
    "&Update...",   "&Commit", "R&esolved", "Check&out...", "E&xport...", "&Log",    "&Stat",
    "&Differences", "Bla&me",  "",          "&Add",         "&Remove",    "&Browse", "&Mark >",
};

void ExpectMenuShownAsTheHostWants(const MenuCall& menu) {
    EXPECT_EQ(menu.x, -1);
    EXPECT_EQ(menu.y, -1);
    EXPECT_EQ(menu.maxHeight, 0);
    EXPECT_EQ(menu.flags, far::DWORD{far::FMENU_WRAPMODE | far::FMENU_AUTOHIGHLIGHT});
    EXPECT_FALSE(menu.helpTopic.has_value());
    EXPECT_FALSE(menu.hasBreakKeys);
    EXPECT_FALSE(menu.hasBreakCode);
    for (const far::FarMenuItem& item : menu.items) EXPECT_EQ(item.Checked, 0);
}

std::vector<int> SelectedFlags(const MenuCall& menu) {
    std::vector<int> flags;
    for (const far::FarMenuItem& item : menu.items) flags.push_back(item.Selected);
    return flags;
}

void ExpectFullMenu(const MenuCall& menu, const std::string& title) {
    ExpectMenuShownAsTheHostWants(menu);
    EXPECT_EQ(menu.title, title);
    EXPECT_FALSE(menu.bottom.has_value());
    EXPECT_EQ(menu.Texts(), kFullMenu);
    ASSERT_EQ(menu.items.size(), 14u);
    EXPECT_EQ(SelectedFlags(menu), std::vector<int>({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (std::size_t i = 0; i < menu.items.size(); ++i) EXPECT_EQ(menu.items[i].Separator, i == 9 ? 1 : 0) << i;
}

TEST_F(OperationsTest, WorkingCopyGetsTheFullMenuAfterOneProbe) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    host.EscapeMenu();
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);

    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"info", "--non-interactive"}));
    EXPECT_EQ(Runs(), 1u);
    ASSERT_EQ(host.menus.size(), 1u);
    ExpectFullMenu(host.menus[0], "SVN: Current Dir");
    // The probe's output is not shown, and Esc shows nothing either.
    EXPECT_TRUE(host.editors.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(OperationsTest, RealProbeRecognisesRootSubfolderAndPlainFolder) {
    MakeWorkingCopy({{"a.c", "a\n"}, {"src/deep/b.c", "b\n"}});
    const std::string plain = sandbox.Root() + "/plain";
    ASSERT_TRUE(platform::MakeFolder(plain).ok());
    WriteFile(plain + "/x.c", "x\n");

    struct Case {
        std::string folder;
        std::size_t entries;
    };
    // svn keeps .svn at the root only: a folder below it is a working copy too.
    for (const Case& example : {Case{wc, 14}, Case{wc + "/src", 14}, Case{wc + "/src/deep", 14}, Case{plain, 2}}) {
        host.menus.clear();
        ShowFolder(example.folder);
        host.EscapeMenu();
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        ASSERT_EQ(host.menus.size(), 1u) << example.folder;
        EXPECT_EQ(host.menus[0].items.size(), example.entries) << example.folder;
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(OperationsTest, PlainFolderOffersCheckoutAndExportOnly) {
    const std::string plain = sandbox.Root() + "/plain";
    ASSERT_TRUE(platform::MakeFolder(plain).ok());
    ShowFolder(plain);
    host.ChooseMenuText("E&xport...");
    host.EscapeMenu();  // nothing else is asked of the menu
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);

    ASSERT_EQ(host.menus.size(), 1u);
    const MenuCall& menu = host.menus[0];
    ExpectMenuShownAsTheHostWants(menu);
    EXPECT_EQ(menu.title, "SVN: Current Dir");
    EXPECT_EQ(menu.bottom, "no module here");
    EXPECT_EQ(menu.Texts(), (std::vector<std::string>{"Check&out...", "E&xport..."}));
    EXPECT_EQ(SelectedFlags(menu), std::vector<int>({0, 0}));
    // Export's own dialog comes next.
    ASSERT_FALSE(host.dialogs.empty());
    const auto& items = host.dialogs[0].before;
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [](const far::FarDialogItem& item) { return std::string(item.Data) == "Export"; }));
}

TEST_F(OperationsTest, PlainFolderWithSelectionOffersTheFirstEightEntries) {
    const std::string plain = sandbox.Root() + "/plain";
    ASSERT_TRUE(platform::MakeFolder(plain).ok());
    WriteFile(plain + "/x.c", "x\n");
    host.SetActivePanel(PanelState::OfFolder(plain).Select({"x.c"}));
    host.EscapeMenu();
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);

    ASSERT_EQ(host.menus.size(), 1u);
    const MenuCall& menu = host.menus[0];
    ExpectMenuShownAsTheHostWants(menu);
    EXPECT_EQ(menu.title, "SVN: Selection");
    EXPECT_EQ(menu.bottom, "no module here");
    EXPECT_EQ(menu.Texts(), std::vector<std::string>(kFullMenu.begin(), kFullMenu.begin() + 8));
    EXPECT_EQ(menu.items.at(0).Selected, 1);
}

TEST_F(OperationsTest, EscapeInMarkMenuReturnsToTheMainMenu) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    host.ChooseMenuText("&Mark >");
    host.EscapeMenu();
    host.EscapeMenu();
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);

    ASSERT_EQ(host.menus.size(), 3u);
    const MenuCall& mark = host.menus[1];
    ExpectMenuShownAsTheHostWants(mark);
    EXPECT_EQ(mark.title, "SVN: Mark");
    EXPECT_FALSE(mark.bottom.has_value());
    EXPECT_EQ(mark.Texts(),
              (std::vector<std::string>{"&Modified", "&Conflicts", "&Out-of-date", "&Not in repository"}));
    EXPECT_EQ(SelectedFlags(mark), std::vector<int>({1, 0, 0, 0}));
    ExpectFullMenu(host.menus[2], "SVN: Current Dir");
    EXPECT_EQ(Runs(), 1u);  // only the probe
}

TEST_F(OperationsTest, MarkEntrySelectsByStatus) {
    MakeWorkingCopy({{"a.c", "a\n"}, {"b.c", "b\n"}});
    WriteFile(wc + "/b.c", "changed\n");
    ShowFolder(wc);
    host.ChooseMenuText("&Mark >");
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
    EXPECT_EQ(host.callLog, std::vector<std::string>(3, "Control"));
}

TEST_F(OperationsTest, EmptyPanelAndLoneSvnFolderCountAsNothingSelected) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    PanelState empty;
    empty.curDir = wc;
    ShowPanel(empty);
    host.ChooseMenuText("&Log");
    host.AnswerMessage(kConfirmOk);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].title, "SVN: Current Dir");
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{"log"});

    host.menus.clear();
    ShowPanel(PanelState::OfFolder(wc).Select({".svn"}));
    host.ChooseMenuText("&Log");
    host.AnswerMessage(kConfirmOk);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].title, "SVN: Current Dir");
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{"log"});
}

// A path one name short of what the system takes: the folder exists, but no
// file can be made in it.
std::string FolderWithoutRoomForAName(const std::string& root) {
    std::string path = root;
    EXPECT_TRUE(platform::MakeFolder(path).ok());
    constexpr std::size_t kLength = 4090;  // PATH_MAX is 4096 with the NUL
    while (path.size() + 1 < kLength) {
        path += "/" + std::string(std::min<std::size_t>(200, kLength - path.size() - 1), 'd');
        EXPECT_TRUE(platform::MakeFolder(path).ok()) << path.size();
    }
    return path;
}

TEST_F(OperationsTest, NoCaptureNameEndsQuietly) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    UseRecordingHelper();
    const std::string full = FolderWithoutRoomForAName(sandbox.Root() + "/full");

    // For the probe: no menu, nothing run, nothing shown.
    setenv("TMP", full.c_str(), 1);
    setenv("TMPDIR", full.c_str(), 1);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    EXPECT_TRUE(host.menus.empty());
    EXPECT_EQ(Runs(), 0u);
    EXPECT_TRUE(host.messages.empty());

    // For the operation, after the probe had its capture.
    setenv("TMP", sandbox.Tmp().c_str(), 1);
    setenv("TMPDIR", sandbox.Tmp().c_str(), 1);
    host.menuScript.push_back([&](const MenuCall&) {
        setenv("TMP", full.c_str(), 1);
        setenv("TMPDIR", full.c_str(), 1);
        return 8;  // Blame: no question before the run
    });
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(Runs(), 1u);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.editors.empty());
    setenv("TMP", sandbox.Tmp().c_str(), 1);
    EXPECT_EQ(FolderNames(full), std::vector<std::string>{});
}

}  // namespace
}  // namespace quibel::test
