// The user's 8-bit character set: svn answers in UTF-8, the panels, the
// editor and svn's own operands take Latin-1. Every name that goes from svn's
// answer to the panel, the editor or another svn is the user's.
#include <set>

#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

const std::string kVersioned = "m\xFCller.c";    // Latin-1, as the disk and the panel name it
const std::string kUnversioned = "neu\xE9.txt";  // Latin-1
const std::string kVersionedUtf8 = "m\xC3\xBCller.c";

class EightBitLocaleTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        MakeWorkingCopy({{"a.c", "a\n"}});
        if (const auto failed = sandbox.UseLocale("de_DE", "ISO-8859-1")) GTEST_SKIP() << *failed;
        WriteFile(wc + "/" + kVersioned, "original\n");
        sandbox.Svn({"add", "-q", kVersioned}, wc);
        sandbox.Svn({"commit", "-q", "-m", "a Latin-1 name"}, wc);
        WriteFile(wc + "/a.c", "changed\n");
        WriteFile(wc + "/" + kVersioned, "changed\n");
        WriteFile(wc + "/" + kUnversioned, "new\n");
        ShowFolder(wc);
    }

    std::set<std::string> Selected() { return SelectedNames(host.ActivePanel()); }

    void Mark(const char* entry) {
        host.ChooseMenuText("Mar&k >");
        host.ChooseMenuText(entry);
        OpenFromPluginsMenu();
    }
};

TEST_F(EightBitLocaleTest, MarkSelectsLatin1NamesInBothPanels) {
    Mark("&Modified");
    EXPECT_EQ(Selected(), (std::set<std::string>{"a.c", kVersioned}));
    Mark("&Not in repository");
    EXPECT_EQ(Selected(), std::set<std::string>{kUnversioned});

    const far::HANDLE panel = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>("svn:"));
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
    host.ShowPluginPanel(panel);
    Mark("&Modified");
    EXPECT_EQ(Selected(), (std::set<std::string>{wc + "/a.c", wc + "/" + kVersioned}));
    host.Plugin().ClosePlugin(panel);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(EightBitLocaleTest, CommitAndRevertListTheNamesInTheUsersCharacterSet) {
    host.ChooseMenuText("&Commit");
    host.EditorLeaveUnsaved();
    OpenFromPluginsMenu();
    ASSERT_EQ(host.editors.size(), 1u);
    const std::string& list = host.editors[0].content;
    EXPECT_NE(list.find("M  " + kVersioned + "\n"), std::string::npos) << list;
    EXPECT_EQ(list.find(kVersionedUtf8), std::string::npos) << list;

    host.ChooseMenuText("Rever&t");
    host.AnswerMessage(1);  // Cancel
    OpenFromPluginsMenu();
    ASSERT_FALSE(host.messages.empty());
    const std::string& confirmation = host.messages.back().items.at(0);
    EXPECT_NE(confirmation.find("modified    " + kVersioned + "\n"), std::string::npos) << confirmation;
    EXPECT_EQ(SvnStatus(wc), "M       a.c\nM       " + kVersioned + "\n?       " + kUnversioned + "\n");
}

TEST_F(EightBitLocaleTest, WholeFolderAddFindsTheLatin1Name) {
    host.ChooseMenuText("&Add");
    host.AnswerDialog(kAddOk);
    host.AnswerMessage(kConfirmOk);  // the names, shown first as the user writes them
    OpenFromPluginsMenu();
    EXPECT_EQ(SvnStatus(wc), "M       a.c\nM       " + kVersioned + "\nA       " + kUnversioned + "\n");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(0), "Subversion\nAdd " + kUnversioned + "?\n");
}

}  // namespace
}  // namespace quibel::test
