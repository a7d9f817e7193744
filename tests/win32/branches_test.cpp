// The properties panel and Switch in the Windows DLL's code, through the
// exports, with the helper in place of svn answering each subcommand.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/helper_fixture.hpp"
#include "tests/win32/win32_test_support.hpp"

// The exports as this program holds them (plugin/exports.cpp).
extern "C" {
// The handle returned is the plugin's own: the tests pass it back to every other export, and
// ClosePlugin comes last.
far::HANDLE OpenPlugin(int openFrom, far::intptr item);
void ClosePlugin(far::HANDLE plugin);
int GetFindData(far::HANDLE plugin, far::PluginPanelItem** items, int* itemsNumber, int opMode);
void FreeFindData(far::HANDLE plugin, far::PluginPanelItem* items, int itemsNumber);
int ProcessKey(far::HANDLE plugin, int key, unsigned controlState);
}

namespace quibel::win32test {
namespace {

// svn proplist -v --xml of a.txt: a value of two lines and one in base64.
constexpr char kPropertyList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\n<properties>\\n<target path=\"a.txt\">\\n"
    "<property name=\"svn:ignore\">*.o\\n*.log\\n</property>\\n"
    "<property name=\"my:bin\" encoding=\"base64\">AAH/DQo=\\n</property>\\n</target>\\n</properties>\\n";

// The folder holds an administrative folder, so that the plugin asks svn
// (the helper) where it stands.
class Win32Branches : public HelperAsSvnTest {
protected:
    void SetUp() override {
        HelperAsSvnTest::SetUp();
        ASSERT_TRUE(platform::MakeFolder(work.File(".svn")).ok());
        // Choose lists the real folder, so a.txt must exist for CursorOn to find it.
        WriteBytes(work.File("a.txt"), "a\r\n");
        // The host is one object for the whole process, and the tests check exact counts such as
        // one editor, so records from earlier calls must go first.
        host.messages.clear();
        host.dialogs.clear();
        host.editors.clear();
        host.viewers.clear();
    }
    // Opens the Branches submenu and picks entry in it. Both answers are queued before OpenPlugin
    // because the menus run inside that call and take the answers in order. The result is a panel
    // handle, or INVALID_HANDLE_VALUE when the entry opens no panel, as with Switch.
    far::HANDLE Choose(test::PanelState panel, const std::string& entry) {
        host.SetActivePanel(std::move(panel));
        host.ChooseMenuText("&Branches >");
        host.ChooseMenuText(entry);
        return OpenPlugin(far::OPEN_PLUGINSMENU, 0);
    }

    std::string keptFile = records.File("kept");
};

TEST_F(Win32Branches, PropertiesListsViewsAndSetsEveryByteOfAValue) {
    // Each "for" part answers one subcommand. Only propset has "args", so Arguments() below shows
    // that call and not the proplist or status around it.
    HelperScript(std::string("for proplist say '") + kPropertyList +
                 "' for status say '<?xml version=\"1.0\"?>\\n<status>\\n<target path=\"a.txt\">\\n<entry "
                 "path=\"a.txt\">\\n<wc-status item=\"normal\" props=\"normal\" revision=\"1\">\\n</wc-status>\\n"
                 "</entry>\\n</target>\\n</status>\\n' for propset args '" +
                 argsFile + "' keep-file '" + keptFile + "'");
    const far::HANDLE panel = Choose(test::PanelState::OfFolder(work.Path()).CursorOn("a.txt"), "&Properties");
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
    far::PluginPanelItem* items = nullptr;
    int count = 0;
    ASSERT_EQ(GetFindData(panel, &items, &count, 0), 1);
    // On a wrong count the first message box is printed, since a failed proplist would be
    // explained there.
    ASSERT_EQ(count, 2) << ::testing::PrintToString(host.messages.empty() ? "" : host.messages[0].items[0]);
    EXPECT_STREQ(items[0].FindData.cFileName, "svn:ignore");
    // The value is "*.o\n*.log\n", but the description column holds its first line alone.
    EXPECT_STREQ(items[0].Description, "*.o");
    EXPECT_STREQ(items[1].FindData.cFileName, "my:bin");
    // The array and its texts go back to the plugin here; items must not be read afterwards.
    FreeFindData(panel, items, count);

    test::PanelState state;
    state.plugin = true;
    state.items = {{".."}, {"svn:ignore"}, {"my:bin"}};
    // CursorOn returns state itself and the assignment copies it, so state can be reused for the
    // next key with the cursor moved.
    host.pluginPanel = state.CursorOn("my:bin");
    EXPECT_EQ(ProcessKey(panel, far::VK_F3, 0), 1);
    ASSERT_EQ(host.viewers.size(), 1u);
    // The length 5 is needed: the value begins with a zero byte, and without a length the expected
    // string would be empty.
    EXPECT_EQ(host.viewers[0].content, std::string("\x00\x01\xff\r\n", 5));

    host.pluginPanel = state.CursorOn("svn:ignore");
    // Queued before F4, as the editor opens inside ProcessKey. EEC_MODIFIED tells the plugin that
    // the text was saved.
    host.editorScript.push_back([](const std::string& path) {
        WriteBytes(path, "*.o\r\n*.tmp\r\n");
        return far::EEC_MODIFIED;
    });
    EXPECT_EQ(ProcessKey(panel, far::VK_F4, 0), 1);
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, "*.o\n*.log\n");
    // args[2] is the file handed to --file. Its name is not known beforehand, so its content is
    // checked through keptFile instead.
    const std::vector<std::string> args = Arguments();
    ASSERT_EQ(args.size(), 5u) << ::testing::PrintToString(args);
    EXPECT_EQ(args[0], "propset");
    EXPECT_EQ(args[1], "--file");
    EXPECT_EQ(args[3], "svn:ignore");
    EXPECT_EQ(args[4], "a.txt");
    auto kept = platform::ReadWholeFile(keptFile);
    ASSERT_TRUE(kept.ok());
    // The editor's CR LF line ends arrive unchanged, though the value was opened with plain LF.
    EXPECT_EQ(kept.value(), "*.o\r\n*.tmp\r\n");
    ClosePlugin(panel);
}

TEST_F(Win32Branches, SwitchProposesTheUrlAndGivesSvnTheOneTyped) {
    HelperScript("for info say 'https://server/repo/trunk' for switch args '" + argsFile + "' say 'At revision 5.\\n'");
    // Item numbers are positions in the dialog: 2 takes the URL, 4 the revision, and 13 is the
    // button pressed.
    host.AnswerDialog(13, [](std::span<far::FarDialogItem> items) {
        std::snprintf(items[2].Data, sizeof items[2].Data, "%s", "^/branches/my branch");
        std::snprintf(items[4].Data, sizeof items[4].Data, "%s", "5");
        // The script writes the items directly, so the old choice must be cleared by hand when
        // item 8 is set.
        items[6].Selected = 0;
        items[8].Selected = 1;  // immediates
    });
    host.AnswerMessage(0);
    EXPECT_EQ(Choose(test::PanelState::OfFolder(work.Path()), "&Switch..."), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.dialogs.size(), 1u);
    // before holds the items as they were passed in, so the proposed URL is still there after the
    // script typed over it.
    EXPECT_STREQ(host.dialogs[0].before[2].Data, "https://server/repo/trunk");
    // Revision 5 becomes "-r 5" and item 8 becomes "--set-depth immediates". The URL stays one
    // argument despite its space.
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"switch", "-r", "5", "--set-depth", "immediates",
                                                     "^/branches/my branch", "."}));
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, "At revision 5.\n");
}

}  // namespace
}  // namespace quibel::win32test
