// Each operation's command line and arguments for what the panel shows, the
// confirmation before it, and the questions that end it with nothing run.
#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

struct Operation {
    const char* entry;
    std::vector<std::string> prefix;        // the arguments before the targets
    std::function<void(TestHost&)> answer;  // the questions before the run
};

const std::vector<Operation>& Operations() {
    static const std::vector<Operation> operations = {
        {"&Update...", {"update"}, [](TestHost& host) { host.AnswerDialog(kUpdateOk); }},
        {"R&esolved", {"resolved"}, [](TestHost& host) { host.AnswerMessage(kConfirmOk); }},
        {"&Log", {"log"}, [](TestHost& host) { host.AnswerMessage(kConfirmOk); }},
        {"&Stat", {"status"}, [](TestHost& host) { host.AnswerMessage(kConfirmOk); }},
        {"&Differences", {"diff", "--internal-diff"}, [](TestHost& host) { host.AnswerDialog(kDiffOk); }},
        {"Bla&me", {"blame"}, [](TestHost&) {}},
        {"&Add", {"add"}, [](TestHost& host) { host.AnswerDialog(kAddOk); }},
        {"&Remove", {"delete"}, [](TestHost& host) { host.AnswerMessage(kConfirmOk); }},
    };
    return operations;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text = "svn";
    for (const std::string& word : words) text += " " + word;
    return text;
}

class DispatchTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        MakeWorkingCopy({{"a.c", "a\n"}, {"b.c", "b\n"}, {"c.c", "c\n"}, {"my file.txt", "m\n"}, {"sub/d.c", "d\n"}});
        UseRecordingHelper();
    }

    // Runs every operation on the panel; targets are the expected operands,
    // addTargets those of Add (the names "*" stands for when it is given).
    void ExpectEveryOperation(const PanelState& panel, const std::vector<std::string>& targets,
                              const std::string& targetText, const std::vector<std::string>& addTargets,
                              const std::string& addText) {
        for (const Operation& operation : Operations()) {
            SCOPED_TRACE(operation.entry);
            ShowPanel(panel);
            host.editors.clear();
            host.ChooseMenuText(operation.entry);
            operation.answer(host);
            EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
            const bool add = std::string(operation.entry) == "&Add";
            std::vector<std::string> expected = operation.prefix;
            const auto& operands = add ? addTargets : targets;
            expected.insert(expected.end(), operands.begin(), operands.end());
            EXPECT_EQ(RecordedArguments(), expected);
            EXPECT_EQ(ShownCommandLine(), Joined(operation.prefix) + (add ? addText : targetText));
            // Exit code 0: the output opens at once, with no result box.
            EXPECT_EQ(host.editors.size(), 1u);
        }
    }

    std::vector<std::string> EveryVisibleName() const { return {"a.c", "b.c", "c.c", "my file.txt", "sub"}; }
};

TEST_F(DispatchTest, CursorOnParentWorksOnTheWholeFolder) {
    ExpectEveryOperation(PanelState::OfFolder(wc), {}, "", EveryVisibleName(), " *");
}

TEST_F(DispatchTest, CursorOnAFolderWorksOnTheWholeFolderNotOnIt) {
    ExpectEveryOperation(PanelState::OfFolder(wc).CursorOn("sub"), {}, "", EveryVisibleName(), " *");
}

TEST_F(DispatchTest, CursorOnAFileWithNothingSelectedWorksOnThatFile) {
    ExpectEveryOperation(PanelState::OfFolder(wc).CursorOn("my file.txt"), {"my file.txt"}, " \"my file.txt\"",
                         {"my file.txt"}, " \"my file.txt\"");
}

TEST_F(DispatchTest, SelectionIsTheTargetsAndTheCursorFileIsNot) {
    const PanelState panel = PanelState::OfFolder(wc).Select({"a.c", "sub", "b.c"}).CursorOn("c.c");
    // In the host's order: the panel shows folders first.
    ExpectEveryOperation(panel, {"sub", "a.c", "b.c"}, " sub a.c b.c", {"sub", "a.c", "b.c"}, " sub a.c b.c");
}

TEST_F(DispatchTest, ConfirmationNamesWhatTheCommandIsGiven) {
    struct Case {
        PanelState panel;
        const char* entry;
        std::string text;
    };
    const std::vector<Case> cases = {
        {PanelState::OfFolder(wc), "&Log", "Subversion\nShow log for 0 item(s)?\n"},
        {PanelState::OfFolder(wc).CursorOn("c.c"), "&Stat", "Subversion\nShow stat for 1 item(s)?\nc.c\n"},
        {PanelState::OfFolder(wc).Select({"a.c", "b.c", "sub"}).CursorOn("c.c"), "&Remove",
         "Subversion\nRemove 3 item(s)?\nsub\na.c\nb.c\n"},
        {PanelState::OfFolder(wc).Select({"b.c"}), "R&esolved", "Subversion\nResolved 1 item(s)?\nb.c\n"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.entry);
        host.messages.clear();
        ShowPanel(example.panel);
        host.ChooseMenuText(example.entry);
        host.AnswerMessage(kConfirmOk);
        OpenFromPluginsMenu();
        ASSERT_EQ(host.messages.size(), 1u);
        const MessageCall& box = host.messages[0];
        EXPECT_EQ(box.flags, far::DWORD{far::FMSG_MB_OKCANCEL | far::FMSG_ALLINONE | far::FMSG_LEFTALIGN});
        EXPECT_FALSE(box.helpTopic.has_value());
        EXPECT_EQ(box.itemsNumber, 0);
        EXPECT_EQ(box.buttonsNumber, 0);
        EXPECT_EQ(box.items, std::vector<std::string>{example.text});
    }
}

TEST_F(DispatchTest, TwelveSelectedListsTenThenEllipsisAndGivesAllTwelve) {
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i) names.push_back("f" + std::to_string(100 + i) + ".c");
    for (const std::string& name : names) WriteFile(wc + "/" + name, "x\n");
    PanelState panel = PanelState::OfFolder(wc);
    for (const std::string& name : names) panel.items[static_cast<std::size_t>(panel.IndexOf(name))].selected = true;
    ShowPanel(panel);
    host.ChooseMenuText("&Remove");
    host.AnswerMessage(kConfirmOk);
    OpenFromPluginsMenu();

    std::string expected = "Subversion\nRemove 12 item(s)?\n";
    for (std::size_t i = 0; i < 10; ++i) expected += names[i] + "\n";
    expected += "...\n";
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{expected});
    std::vector<std::string> arguments{"delete"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    EXPECT_EQ(RecordedArguments(), arguments);
}

TEST_F(DispatchTest, CancelOrEscapeAtEveryQuestionRunsNothing) {
    struct Case {
        const char* entry;
        std::function<void(TestHost&)> refuse;
    };
    const std::vector<Case> cases = {
        {"&Update...", [](TestHost& answers) { answers.AnswerDialog(kUpdateCancel); }},
        {"&Update...", [](TestHost& answers) { answers.AnswerDialog(-1); }},
        {"&Differences", [](TestHost& answers) { answers.AnswerDialog(kDiffCancel); }},
        {"&Differences", [](TestHost& answers) { answers.AnswerDialog(-1); }},
        {"&Add", [](TestHost& answers) { answers.AnswerDialog(kAddCancel); }},
        {"&Add", [](TestHost& answers) { answers.AnswerDialog(-1); }},
        {"R&esolved", [](TestHost& answers) { answers.AnswerMessage(kConfirmCancel); }},
        {"&Log", [](TestHost& answers) { answers.AnswerMessage(-1); }},
        {"&Stat", [](TestHost& answers) { answers.AnswerMessage(kConfirmCancel); }},
        {"&Remove", [](TestHost& answers) { answers.AnswerMessage(-1); }},
        {"&Remove", [](TestHost& answers) { answers.AnswerMessage(kConfirmCancel); }},
    };
    ShowPanel(PanelState::OfFolder(wc).Select({"a.c"}));
    for (const Case& example : cases) {
        SCOPED_TRACE(example.entry);
        host.runningDialogs.clear();
        host.ChooseMenuText(example.entry);
        example.refuse(host);
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        EXPECT_EQ(Runs(), 1u);  // the probe alone
        EXPECT_TRUE(host.menuScript.empty() && host.dialogScript.empty() && host.messageScript.empty());
    }
    host.runningDialogs.clear();
    host.EscapeMenu();
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(Runs(), 1u);
    EXPECT_TRUE(host.editors.empty());
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"info", "--non-interactive"}));
}

TEST_F(DispatchTest, FullPathsLoseTheFolderPrefixOnlyWhereTheFolderEnds) {
    const std::string folderCase = wc.substr(0, wc.size() - 2) + "WC";  // another folder on POSIX
    PanelState panel;
    panel.curDir = wc;
    panel.items = {{"..", true},
                   {wc + "/sub/d.c", false, true},
                   {"/elsewhere/x.c", false, true},
                   {wc + "shop/y.c", false, true},
                   {folderCase + "/z.c", false, true}};
    ShowPanel(panel);
    host.ChooseMenuText("Bla&me");
    OpenFromPluginsMenu();
    EXPECT_EQ(RecordedArguments(),
              (std::vector<std::string>{"blame", "sub/d.c", "/elsewhere/x.c", wc + "shop/y.c", folderCase + "/z.c"}));
}

TEST_F(DispatchTest, BrowseReturnsThePanelHandle) {
    host.ChooseMenuText("&Browse");
    const far::HANDLE panel = OpenFromPluginsMenu();
    EXPECT_NE(panel, far::INVALID_HANDLE_VALUE);
    if (panel != far::INVALID_HANDLE_VALUE) host.Plugin().ClosePlugin(panel);
}

}  // namespace
}  // namespace quibel::test
