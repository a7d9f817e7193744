// Presenting a run's result: the message box, the locked editor.
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

// Each test gets a fresh sandbox and a capture of its own, while the host is one shared object
// reached by reference. The subcommand set here is why the editor title checked below is "SVN
// log".
class ShowResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
        FillHostContext(host.StartupInfo());
        capture = Capture::Create();
        // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
        // the capture without a check of their own.
        ASSERT_TRUE(capture.has_value());
        capture->SetSubcommand("log");
    }

    // Expects exactly one editor and one posted key sequence since the test began, so a test that
    // opens a second editor must call this before it does. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void ExpectEditorOpenedLocked() {
        ASSERT_EQ(host.postedKeys.size(), 1u);
        EXPECT_EQ(host.postedKeys[0], std::vector<far::DWORD>{0x0100004C});
        ASSERT_EQ(host.editors.size(), 1u);
        const EditorCall& editor = host.editors[0];
        EXPECT_EQ(editor.path, capture->OutputPath());
        EXPECT_EQ(editor.title, "SVN log");
        EXPECT_EQ(editor.flags, far::EF_ENABLE_F6);
        // The parentheses make four elements of -1, one for each coordinate; braces would make the
        // two elements 4 and -1.
        EXPECT_EQ(std::vector<int>({editor.x1, editor.y1, editor.x2, editor.y2}), std::vector<int>(4, -1));
        EXPECT_EQ(editor.startLine, 0);
        EXPECT_EQ(editor.startChar, 1);
        // The key is posted before the editor opens, so the editor gets it.
        const auto advanced = std::find(host.callLog.begin(), host.callLog.end(), "AdvControl");
        const auto opened = std::find(host.callLog.begin(), host.callLog.end(), "Editor");
        // Positions in the call log are compared. Had "AdvControl" not been called, its search
        // would give end(), which is not less than anything found, and the check would fail.
        EXPECT_LT(advanced, opened);
    }

    SvnSandbox sandbox;  // its TMP holds the capture
    TestHost& host = TestHost::Get();
    // Declared after the sandbox, so it is destroyed first, while the sandbox still exists.
    std::optional<Capture> capture;
};

TEST_F(ShowResultTest, SuccessOpensTheOutputAtOnce) {
    ShowResult(0, *capture, true);
    EXPECT_TRUE(host.messages.empty());
    ExpectEditorOpenedLocked();
}

TEST_F(ShowResultTest, SuccessNotDirectAsksFirstInNormalColours) {
    // The answer is queued before the call that shows the box. It is the index of a button, not of
    // an item: 0 is "Show output".
    host.AnswerMessage(0);
    ShowResult(0, *capture, false);
    ASSERT_EQ(host.messages.size(), 1u);
    const MessageCall& box = host.messages[0];
    EXPECT_EQ(box.flags, 0u);
    EXPECT_EQ(box.items, (std::vector<std::string>{"Subversion", "OK", "Show output", "OK"}));
    EXPECT_EQ(box.itemsNumber, 4);
    // The last two of the four items are the buttons, which leaves the title and one line of text.
    EXPECT_EQ(box.buttonsNumber, 2);
    EXPECT_FALSE(box.helpTopic.has_value());
    ExpectEditorOpenedLocked();
}

// Passes true for opening at once, yet a failure still asks first.
TEST_F(ShowResultTest, FailureWarnsAndOnlyTheFirstButtonOpens) {
    struct Case {
        std::uint32_t code;
        int answer;
        std::string line;
    };
    // Answer 1 is the second button, and -1 is a box closed without choosing one. The code is
    // unsigned but is shown signed: -1001 arrives as 4294966295 and must read -1001 again.
    for (const Case& example : {Case{1, 1, "svn ended with exit code 1"}, Case{1, -1, "svn ended with exit code 1"},
                                Case{static_cast<std::uint32_t>(-1001), 1, "svn ended with exit code -1001"},
                                Case{572, 1, "svn ended with exit code 572"}}) {
        // Only the messages are cleared for each case. Editors and posted keys pile up, so the two
        // checks after the loop cover all four cases.
        host.messages.clear();
        host.AnswerMessage(example.answer);
        ShowResult(example.code, *capture, true);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].flags, far::FMSG_WARNING);
        EXPECT_EQ(host.messages[0].items.at(1), example.line);
    }
    EXPECT_TRUE(host.editors.empty());
    EXPECT_TRUE(host.postedKeys.empty());

    host.AnswerMessage(0);
    ShowResult(1, *capture, true);
    ExpectEditorOpenedLocked();
}

// Standard error comes after standard output in the view, so the box shows
// its first lines even for a success that would open the output at once.
TEST_F(ShowResultTest, StandardErrorIsInTheBoxAndAtTheEndOfTheView) {
    // The output ends without a line end, so the view has to add one before the command line's
    // heading.
    WriteFile(capture->OutputPath(), "line one\nno line end");
    WriteFile(capture->ErrorPath(), "svn: warning: W1\n\nsvn: warning: W2\nthird\nfourth\n");
    capture->SetCommandLine("svn status \"a b\"");
    host.AnswerMessage(0);
    ShowResult(0, *capture, true);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].flags, 0u);
    // The box takes the first three lines that are not blank: the empty line after W1 is skipped
    // and "fourth" is left out, though the view keeps both.
    EXPECT_EQ(host.messages[0].items, (std::vector<std::string>{"Subversion", "OK", "svn: warning: W1",
                                                                "svn: warning: W2", "third", "Show output", "OK"}));
    ExpectEditorOpenedLocked();
    const std::string view =
        "line one\nno line end\n------ command line ------\nsvn status \"a b\"\n"
        "------ standard error ------\nsvn: warning: W1\n\nsvn: warning: W2\nthird\nfourth\n";
    EXPECT_EQ(platform::ReadWholeFile(capture->OutputPath()).value(), view);
    // The view is made once, however often it is shown.
    ShowCapture(*capture);
    EXPECT_EQ(platform::ReadWholeFile(capture->OutputPath()).value(), view);
}

// Each operation's output window carries its own title.
TEST_F(ShowResultTest, TheOutputWindowIsTitledForTheSubcommand) {
    // The titles can't be made by putting "SVN" before the subcommand: "delete" gives "SVN remove"
    // and "propset" gives "SVN properties".
    const std::pair<const char*, const char*> cases[] = {
        {"update", "SVN update"}, {"commit", "SVN commit"},      {"log", "SVN log"},
        {"status", "SVN status"}, {"diff", "SVN diff"},          {"blame", "SVN blame"},
        {"add", "SVN add"},       {"delete", "SVN remove"},      {"revert", "SVN revert"},
        {"info", "SVN info"},     {"cleanup", "SVN cleanup"},    {"resolve", "SVN resolve"},
        {"move", "SVN move"},     {"copy", "SVN copy"},          {"checkout", "SVN checkout"},
        {"export", "SVN export"}, {"propset", "SVN properties"}, {"switch", "SVN switch"},
        {"", "SVN output"},
    };
    for (const auto& [subcommand, title] : cases) {
        // One capture serves all the cases, so the title must follow the subcommand set last.
        // Clearing both lists keeps index 0 the window of this round.
        host.editors.clear();
        host.viewers.clear();
        capture->SetSubcommand(subcommand);
        ShowCapture(*capture);
        ShowCapture(*capture, CaptureWindow::Viewer);
        ASSERT_EQ(host.editors.size(), 1u);
        ASSERT_EQ(host.viewers.size(), 1u);
        EXPECT_EQ(host.editors[0].title, title);
        EXPECT_EQ(host.viewers[0].title, title);
    }
}

// svn's most particular reason: the last of its error lines.
TEST_F(ShowResultTest, LastErrorLineIsSvnsReason) {
    // The result loses its "svn: " prefix and its line end, "\r\n" included. Warnings start with
    // "svn: " too but don't count, so a text with nothing but a warning gives an empty reason.
    const std::pair<const char*, const char*> cases[] = {
        {"svn: E155015: Commit failed (details follow):\n"
         "svn: E155015: Aborting commit: '/wc/a.c' remains in conflict\n",
         "E155015: Aborting commit: '/wc/a.c' remains in conflict"},
        {"svn: E155011: Commit failed (details follow):\nsvn: E155011: File '/wc/a.c' is out of date\n"
         "svn: E170004: Item '/a.c' is out of date\r\n",
         "E170004: Item '/a.c' is out of date"},
        {"svn: warning: W155010: The node '/wc/x' was not found.\n\nsvn: E200009: Could not display info\n",
         "E200009: Could not display info"},
        {"svn: warning: W155010: The node '/wc/x' was not found.\n", ""},
        {"", ""},
    };
    for (const auto& [errorText, line] : cases) EXPECT_EQ(LastErrorLine(errorText), line) << errorText;
}

}  // namespace
}  // namespace quibel::test
