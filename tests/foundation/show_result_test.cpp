// Presenting a run's result: the message box, the locked editor.
#include <gtest/gtest.h>

#include "services/host_context.hpp"
#include "svn/show_result.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

class ShowResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
        FillHostContext(host.StartupInfo());
    }

    void ExpectEditorOpenedLocked() {
        ASSERT_EQ(host.postedKeys.size(), 1u);
        EXPECT_EQ(host.postedKeys[0], std::vector<far::DWORD>{0x0100004C});
        ASSERT_EQ(host.editors.size(), 1u);
        const EditorCall& editor = host.editors[0];
        EXPECT_EQ(editor.path, "/tmp/capture");
        EXPECT_EQ(editor.title, "SVN log");
        EXPECT_EQ(editor.flags, far::EF_ENABLE_F6);
        EXPECT_EQ(std::vector<int>({editor.x1, editor.y1, editor.x2, editor.y2}), std::vector<int>(4, -1));
        EXPECT_EQ(editor.startLine, 0);
        EXPECT_EQ(editor.startChar, 1);
        // The key is posted before the editor opens, so the editor gets it.
        const auto advanced = std::find(host.callLog.begin(), host.callLog.end(), "AdvControl");
        const auto opened = std::find(host.callLog.begin(), host.callLog.end(), "Editor");
        EXPECT_LT(advanced, opened);
    }

    TestHost& host = TestHost::Get();
};

TEST_F(ShowResultTest, SuccessOpensTheOutputAtOnce) {
    ShowResult(0, "/tmp/capture", true, {"log", nullptr, {}});
    EXPECT_TRUE(host.messages.empty());
    ExpectEditorOpenedLocked();
}

TEST_F(ShowResultTest, SuccessNotDirectAsksFirstInNormalColours) {
    host.AnswerMessage(0);
    ShowResult(0, "/tmp/capture", false, {"log", nullptr, {}});
    ASSERT_EQ(host.messages.size(), 1u);
    const MessageCall& box = host.messages[0];
    EXPECT_EQ(box.flags, 0u);
    EXPECT_EQ(box.items, (std::vector<std::string>{"Subversion", "OK", "Show output", "OK"}));
    EXPECT_EQ(box.itemsNumber, 4);
    EXPECT_EQ(box.buttonsNumber, 2);
    EXPECT_FALSE(box.helpTopic.has_value());
    ExpectEditorOpenedLocked();
}

TEST_F(ShowResultTest, FailureWarnsAndOnlyTheFirstButtonOpens) {
    struct Case {
        std::uint32_t code;
        int answer;
        std::string line;
    };
    for (const Case& example : {Case{1, 1, "svn ended with exit code 1"}, Case{1, -1, "svn ended with exit code 1"},
                                Case{static_cast<std::uint32_t>(-1001), 1, "svn ended with exit code -1001"},
                                Case{572, 1, "svn ended with exit code 572"}}) {
        host.messages.clear();
        host.AnswerMessage(example.answer);
        ShowResult(example.code, "/tmp/capture", true, {"log", nullptr, {}});
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].flags, far::FMSG_WARNING);
        EXPECT_EQ(host.messages[0].items.at(1), example.line);
    }
    EXPECT_TRUE(host.editors.empty());
    EXPECT_TRUE(host.postedKeys.empty());

    host.AnswerMessage(0);
    ShowResult(1, "/tmp/capture", true, {"log", nullptr, {}});
    ExpectEditorOpenedLocked();
}

// Each operation's output window carries its own title.
TEST_F(ShowResultTest, TheOutputWindowIsTitledForTheSubcommand) {
    const std::pair<const char*, const char*> cases[] = {
        {"update", "SVN update"}, {"commit", "SVN commit"},      {"log", "SVN log"},
        {"status", "SVN status"}, {"diff", "SVN diff"},          {"blame", "SVN blame"},
        {"add", "SVN add"},       {"delete", "SVN remove"},      {"revert", "SVN revert"},
        {"info", "SVN info"},     {"cleanup", "SVN cleanup"},    {"resolve", "SVN resolve"},
        {"move", "SVN move"},     {"copy", "SVN copy"},          {"checkout", "SVN checkout"},
        {"export", "SVN export"}, {"propset", "SVN properties"}, {"switch", "SVN switch"},
    };
    for (const auto& [subcommand, title] : cases) {
        host.editors.clear();
        ShowCapture("/tmp/capture", subcommand);
        ASSERT_EQ(host.editors.size(), 1u);
        EXPECT_EQ(host.editors[0].title, title);
    }
}

// A failure box shows svn's most particular reason above its buttons.
TEST_F(ShowResultTest, FailureBoxShowsSvnsReasonLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"svn: E155015: Commit failed (details follow):\n"
         "svn: E155015: Aborting commit: '/wc/a.c' remains in conflict\n",
         "E155015: Aborting commit: '/wc/a.c' remains in conflict"},
        {"svn: E155011: Commit failed (details follow):\nsvn: E155011: File '/wc/a.c' is out of date\n"
         "svn: E170004: Item '/a.c' is out of date\r\n",
         "E170004: Item '/a.c' is out of date"},
        {"svn: warning: W155010: The node '/wc/x' was not found.\n\nsvn: E200009: Could not display info\n",
         "E200009: Could not display info"},
        {"", ""},
    };
    for (const auto& [errorText, line] : cases) {
        SCOPED_TRACE(errorText);
        EXPECT_EQ(LastErrorLine(errorText), line);
        host.messages.clear();
        host.AnswerMessage(1);
        const std::string reason = LastErrorLine(errorText);
        ShowResult(1, "/tmp/capture", true, {"commit", nullptr, reason});
        ASSERT_EQ(host.messages.size(), 1u);
        std::vector<std::string> expected = {"Subversion", "svn ended with exit code 1"};
        if (*line) expected.emplace_back(line);
        expected.insert(expected.end(), {"Show output", "OK"});
        EXPECT_EQ(host.messages[0].items, expected);
    }
}

}  // namespace
}  // namespace quibel::test
