// Presenting a run's result: the message box, the locked editor.
#include <gtest/gtest.h>

#include "services/host_context.hpp"
#include "svn/show_result.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

// Tests share the single host that TestHost::Get returns. SetUp loads the English language file
// and fills the host context from that host before a test calls ShowResult, so the box texts can
// be compared literally.
class ShowResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
        FillHostContext(host.StartupInfo());
    }

    void ExpectEditorOpenedLocked() {
        // The count must be asserted before element 0 is read. A failed ASSERT leaves only this
        // helper, not the test that called it.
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
        // If AdvControl was never called, advanced is end(), which is not less than opened, so the
        // check fails in that case too.
        EXPECT_LT(advanced, opened);
    }

    TestHost& host = TestHost::Get();
};

TEST_F(ShowResultTest, SuccessOpensTheOutputAtOnce) {
    ShowResult(0, "/tmp/capture", true);
    EXPECT_TRUE(host.messages.empty());
    ExpectEditorOpenedLocked();
}

TEST_F(ShowResultTest, SuccessNotDirectAsksFirstInNormalColours) {
    // The answer is set beforehand because ShowResult asks inside the call. 0 picks the first
    // button, "Show output".
    host.AnswerMessage(0);
    ShowResult(0, "/tmp/capture", false);
    ASSERT_EQ(host.messages.size(), 1u);
    const MessageCall& box = host.messages[0];
    EXPECT_EQ(box.flags, 0u);
    // The items are the title, one line of text and then the buttons, so two of the four count as
    // buttons.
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
    // The direct flag is true here, yet a non-zero code still brings up the box. The code travels
    // unsigned but is printed signed: 4294966295 must read as -1001.
    for (const Case& example : {Case{1, 1, "svn ended with exit code 1"}, Case{1, -1, "svn ended with exit code 1"},
                                Case{static_cast<std::uint32_t>(-1001), 1, "svn ended with exit code -1001"},
                                Case{572, 1, "svn ended with exit code 572"}}) {
        // Without this, messages from earlier passes would break the count of one below.
        host.messages.clear();
        host.AnswerMessage(example.answer);
        ShowResult(example.code, "/tmp/capture", true);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].flags, far::FMSG_WARNING);
        EXPECT_EQ(host.messages[0].items.at(1), example.line);
    }
    // This must come before the accepted answer below, which opens an editor and posts a key.
    EXPECT_TRUE(host.editors.empty());
    EXPECT_TRUE(host.postedKeys.empty());

    host.AnswerMessage(0);
    ShowResult(1, "/tmp/capture", true);
    ExpectEditorOpenedLocked();
}

}  // namespace
}  // namespace quibel::test
