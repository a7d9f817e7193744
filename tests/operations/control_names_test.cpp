// A working copy holding names with control characters that svn writes into
// its XML answers unreadably: the operations that read svn's status of the
// whole tree still work, and never pass such a name on.
#include <set>

#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

class ControlNamesTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        MakeWorkingCopy({{"a.c", "a\n"}, {"sub/b.c", "b\n"}});
        WriteFile(wc + "/a.c", "changed\n");
        WriteFile(wc + "/sub/b.c", "changed\n");
        WriteFile(wc + "/esc\x1B[31mred.txt", "escape\n");
        WriteFile(wc + "/sub/bell\x07.txt", "bell\n");
        WriteFile(wc + "/new.txt", "new\n");
        ShowFolder(wc);
    }

    std::set<std::string> Selected() { return SelectedNames(host.ActivePanel()); }
};

TEST_F(ControlNamesTest, MarkReadsTheWholeTreeAndSelectsNoSuchName) {
    for (const auto& [entry, selected] : {std::pair{"&Modified", std::set<std::string>{"a.c", "sub"}},
                                          std::pair{"&Not in repository", std::set<std::string>{"new.txt"}}}) {
        SCOPED_TRACE(entry);
        host.ChooseMenuText("Mar&k >");
        host.ChooseMenuText(entry);
        OpenFromPluginsMenu();
        EXPECT_EQ(Selected(), selected);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ControlNamesTest, WholeFolderAddAddsTheOthers) {
    host.ChooseMenuText("&Add");
    host.AnswerDialog(kAddOk);
    host.AnswerMessage(kConfirmOk);  // the names, shown first
    OpenFromPluginsMenu();
    const std::string status = SvnStatus(wc);
    EXPECT_NE(status.find("A       new.txt\n"), std::string::npos) << status;
    EXPECT_NE(status.find("?       esc"), std::string::npos) << status;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(0), "Subversion\nAdd new.txt?\n");
}

}  // namespace
}  // namespace quibel::test
