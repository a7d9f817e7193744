// Every operation of the table on every shape of target the panel can give,
// run by real svn: the arguments svn received, the confirmation before it, the
// refusals, and the panels re-read after a change.
#include <set>

#include "operations/operation_table.hpp"
#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

// UTF-8 bytes for an accented e around a plain t. A hex escape runs on while hex digits follow, so
// the "t" and the "." are what end the two escapes.
const std::string kAccented = "\xC3\xA9t\xC3\xA9.txt";
// Stands in wholeFolder for "this operation does not take the whole folder". RunCase compares
// against it, and it is not expected among svn's arguments.
constexpr char kRefused[] = "(refused)";
// Holds the place of the commit message's path, which is known only once the editor has opened.
// ExpectedRuns puts the real path in.
constexpr char kMessageFile[] = "(message file)";

// What one operation does, as the user sees it.
struct Expected {
    const char* entry;
    std::vector<std::string> prefix;       // the arguments before the targets
    // Used only when a shape has no names. Commit's is empty because it then runs with no operand
    // at all, where Update gets ".".
    std::vector<std::string> wholeFolder;  // the targets for the cursor on ".."
    bool filesOnly = false;
    bool peg = true;                // '@' in a name is kept from svn's peg parser
    // Null means that no OK/Cancel box may appear.
    const char* confirm = nullptr;  // the confirmation's title
    bool changes = false;           // both panels are re-read afterwards
    // Queues the user's replies before the menu opens. RunCase skips it when no question will
    // come.
    std::function<void(TestHost&)> answer;
};

void Confirm(TestHost& host) { host.AnswerMessage(kConfirmOk); }

const std::vector<Expected>& Expectations() {
    static const std::vector<Expected> expectations = {
        {"&Update...",
         {"update"},
         {"."},
         false,
         true,
         nullptr,
         true,
         [](TestHost& host) { host.AnswerDialog(kUpdateOk); }},
        {"&Commit",
         {"commit", "--file", kMessageFile},
         {},
         false,
         true,
         "Commit",
         true,
         [](TestHost& host) {
             host.EditorTypeFirstLineAndSave("from the table");
             host.AnswerMessage(kConfirmOk);
         }},
        {"&Log", {"log"}, {"."}, false, true, "Show log for", false, Confirm},
        {"&Stat", {"status"}, {"."}, false, true, "Show stat for", false, Confirm},
        {"&Differences",
         {"diff", "--internal-diff"},
         {"."},
         false,
         false,
         nullptr,
         false,
         [](TestHost& host) { host.AnswerDialog(kDiffOk); }},
        {"Bla&me", {"blame"}, {kRefused}, true, true, nullptr, false, [](TestHost&) {}},
        {"&Remove", {"delete"}, {kRefused}, false, true, "Remove", true, Confirm},
    };
    return expectations;
}

// Add's whole-folder rule, the menus' own entries and the operations with
// dialogs of their own are tested on their own.
const std::set<std::string> kTestedElsewhere = {"Check&out...", "E&xport...", "&Add", "Bro&wse", "Mar&k >",
                                                // the everyday operations' suite (tests/newops)
                                                "Log o&ptions...", "Mo&ve or rename...", "Cop&y...", "&Ignore...",
                                                "Uni&gnore...", "In&fo", "Clea&nup", "R&esolved", "Rever&t",
                                                // the history panel's suite (tests/history)
                                                "&History",
                                                // and the Branches submenu's (tests/newops/branches_*)
                                                "&Branches >", "&Properties", "&Switch...", "Re&locate...",
                                                "&Create patch...", "&Apply patch...", "&Merge...", "C&hangelist...",
                                                // locks (tests/panel)
                                                "Lock (&Q)...", "Unlock (&J)...",
                                                // the repository panel's suite (tests/repository)
                                                "Repository browser (&Z)"};

// Checks one direction only: a table row that neither list knows fails here, but a leftover name
// in the lists goes unnoticed. A new operation needs an Expected row or a line in
// kTestedElsewhere.
TEST(OperationTable, EveryOperationIsCoveredByATest) {
    std::set<std::string> covered = kTestedElsewhere;
    for (const Expected& expected : Expectations()) covered.insert(expected.entry);
    for (const OperationRow& row : Operations()) EXPECT_TRUE(covered.count(row.menuText)) << row.menuText;
    for (const OperationRow& row : BranchOperations()) EXPECT_TRUE(covered.count(row.menuText)) << row.menuText;
}

struct Shape {
    const char* label;
    std::function<PanelState(const std::string& wc)> panel;
    // The order counts, since arguments and box text are compared in sequence: "sub" comes first
    // although Select is given it last.
    std::vector<std::string> names;  // what the operation acts on; empty: the whole folder
    // Matters only together with filesOnly: it makes Blame expect a refusal.
    bool hasFolder;
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"selection",
         [](const std::string& wc) {
             // The cursor stands on a file outside the selection, which shows that the selection
             // wins: "a.c" must not reach svn.
             return PanelState::OfFolder(wc)
                 .Select({"a@b.txt", "my file.txt", kAccented.c_str(), "sub"})
                 .CursorOn("a.c");
         },
         {"sub", "a@b.txt", "my file.txt", kAccented},
         true},
        {"cursor on a file",
         [](const std::string& wc) { return PanelState::OfFolder(wc).CursorOn("my file.txt"); },
         {"my file.txt"},
         false},
        {"cursor on a folder",
         [](const std::string& wc) { return PanelState::OfFolder(wc).CursorOn("sub"); },
         {"sub"},
         true},
        {"cursor on ..", [](const std::string& wc) { return PanelState::OfFolder(wc); }, {}, true},
    };
    return shapes;
}

std::string Operand(const std::string& name, bool peg) {
    return peg && name.find('@') != std::string::npos ? name + "@" : name;
}

// Runs the whole Expectations table against one shape per test. RunCase plays a case through the
// plugins menu, then compares the recorded svn runs, the first box and the panel commands with
// what the table row and the shape predict.
class DispatchTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        url = sandbox.CreateRepository(
            "repo",
            {{"a.c", "a\n"}, {"a@b.txt", "at\n"}, {"my file.txt", "m\n"}, {kAccented, "e\n"}, {"sub/d.c", "d\n"}});
        UseRecordingSvn();
    }

    // A fresh working copy for each case, with a change to commit in each
    // target (Commit says there is nothing to commit otherwise).
    void RunCase(const Expected& expected, const Shape& shape, std::size_t index) {
        // The index keeps the folders of one test apart, and the name returns in the confirmation:
        // Commit is the second row, so its whole-folder box asks about "wc1".
        const std::string name = "wc" + std::to_string(index);
        wc = sandbox.Checkout(url, name);
        // For the cursor on ".." this is the only change there is to commit. In the other shapes
        // it lies outside the targets.
        WriteFile(wc + "/a.c", "changed\n");
        // A folder cannot be written to, so "sub" is changed through the file in it.
        for (const std::string& target : shape.names)
            WriteFile(wc + "/" + (target == "sub" ? std::string("sub/d.c") : target), "changed\n");
        // Emptied after the checkout, so that the first run read back below is this case's own
        // probe.
        WriteFile(argumentsFile, "");
        host.messages.clear();
        host.controls.clear();
        ShowPanel(shape.panel(wc));
        host.ChooseMenuText(expected.entry);
        // Two ways to be refused: Remove and Blame on the whole folder, and Blame on a target list
        // that holds a folder.
        const bool refused = (shape.names.empty() && expected.wholeFolder == std::vector<std::string>{kRefused}) ||
                             (expected.filesOnly && shape.hasFolder);
        // Reading the whole folder asks nothing: the answer of Log and Stat is their confirmation.
        const bool readsWholeFolder = shape.names.empty() && !expected.changes;
        // An answer is queued only for a question that will be asked. Differences on ".." still
        // gets one, because it asks in a dialog and has no confirmation title.
        if (!refused && !(readsWholeFolder && expected.confirm)) expected.answer(host);
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        // The first editor is the commit's when there is one. This relies on RunEveryOperation
        // clearing the editors before the case.
        messageFile = host.editors.empty() ? std::string() : host.editors[0].path;

        std::vector<std::vector<std::string>> runs = RecordedRuns();
        // Guards front() and erase() below. A failed ASSERT leaves only this function, so the
        // remaining operations still run.
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front(), (std::vector<std::string>{"info", "--non-interactive"}));
        runs.erase(runs.begin());
        // The empty check avoids erasing from an empty list; a Commit that ran nothing then shows
        // up as a plain mismatch below.
        if (expected.prefix.front() == "commit" && !runs.empty()) runs.erase(runs.begin());  // its status scan
        if (refused) {
            ExpectRefusal(expected, shape);
            EXPECT_EQ(runs, std::vector<std::vector<std::string>>{});
            return;
        }
        EXPECT_EQ(runs, ExpectedRuns(expected, shape));
        ExpectConfirmation(expected, shape, name);
        EXPECT_EQ(BothPanelsReread(), expected.changes);
    }

    std::vector<std::vector<std::string>> ExpectedRuns(const Expected& expected, const Shape& shape) const {
        std::vector<std::vector<std::string>> runs;
        const bool onePerItem = expected.prefix.front() == "log" && shape.names.size() > 1;
        auto run = [&](const std::vector<std::string>& names) {
            // The reference is good only until the next emplace_back, which may move the elements.
            // Each call adds one run and is done with it before another is added.
            std::vector<std::string>& arguments = runs.emplace_back(expected.prefix);
            if (names.empty() && expected.prefix.front() != "commit")
                arguments.insert(arguments.end(), expected.wholeFolder.begin(), expected.wholeFolder.end());
            for (const std::string& name : names) arguments.push_back(Operand(name, expected.peg));
        };
        if (onePerItem) {
            for (const std::string& name : shape.names) run({name});
        } else {
            run(shape.names);
        }
        // Done on the finished copies, since the table itself is static and shared by the tests.
        for (auto& arguments : runs)
            for (std::string& argument : arguments)
                if (argument == kMessageFile) argument = messageFile;
        return runs;
    }

    void ExpectConfirmation(const Expected& expected, const Shape& shape, const std::string& folder) {
        // Other boxes may still appear here; only one with OK and Cancel would be a confirmation.
        if (!expected.confirm || (shape.names.empty() && !expected.changes)) {
            for (const MessageCall& box : host.messages) EXPECT_FALSE(box.flags & far::FMSG_MB_OKCANCEL);
            return;
        }
        ASSERT_FALSE(host.messages.empty());
        // The confirmation has to be the first box. Later ones are not looked at.
        const MessageCall& box = host.messages[0];
        EXPECT_EQ(box.flags, far::DWORD{far::FMSG_MB_OKCANCEL | far::FMSG_ALLINONE | far::FMSG_LEFTALIGN});
        // For one file this builds "Show log for my file.txt?"; for the selection, "Remove 4
        // items?" and then a name on each line, without the '@' that svn gets.
        std::string text = std::string("Subversion\n") + expected.confirm + " ";
        if (shape.names.empty()) text += "the whole folder " + folder + "?\n";
        else if (shape.names.size() == 1) text += shape.names[0] + "?\n";
        else {
            text += std::to_string(shape.names.size()) + " items?\n";
            for (const std::string& name : shape.names) text += name + "\n";
        }
        EXPECT_EQ(box.items, std::vector<std::string>{text});
    }

    void ExpectRefusal(const Expected& expected, const Shape& shape) {
        ASSERT_EQ(host.messages.size(), 1u);
        const MessageCall& box = host.messages[0];
        EXPECT_EQ(box.flags, far::DWORD{far::FMSG_WARNING | far::FMSG_ALLINONE | far::FMSG_MB_OK});
        const std::string name = std::string(expected.entry) == "Bla&me" ? "Blame" : "Remove";
        // "sub" is written out because it is the only folder among the shapes' names. A shape with
        // another folder needs this text changed.
        const std::string text = shape.names.empty()
                                     ? "Subversion\n" + name + " works on items of the folder, not on the whole folder."
                                     : "Subversion\n" + name + " works on files only:\nsub is a folder\n";
        EXPECT_EQ(box.items, std::vector<std::string>{text});
        EXPECT_TRUE(host.editors.empty());
    }

    // Looks only at the tail: once the queries are dropped, the last four commands must be both
    // updates and then both redraws, in that order.
    bool BothPanelsReread() const {
        std::vector<int> commands;
        for (const ControlCall& call : host.controls)
            if (call.command != far::FCTL_GETPANELINFO) commands.push_back(call.command);
        const std::vector<int> refresh = {far::FCTL_UPDATEPANEL, far::FCTL_UPDATEANOTHERPANEL, far::FCTL_REDRAWPANEL,
                                          far::FCTL_REDRAWANOTHERPANEL};
        // The size is tested first, since stepping back four from the end of a shorter list would
        // leave the vector.
        return commands.size() >= refresh.size() &&
               std::equal(refresh.begin(), refresh.end(), commands.end() - static_cast<long>(refresh.size()));
    }

    void RunEveryOperation(const Shape& shape) {
        std::size_t index = 0;
        // The row order matters. Commit stores the changed targets in the shared repository, so
        // the later checkouts already hold that text and Remove meets no local modification, which
        // svn delete refuses without --force.
        for (const Expected& expected : Expectations()) {
            SCOPED_TRACE(std::string(expected.entry) + ", " + shape.label);
            host.editors.clear();
            RunCase(expected, shape, index++);
        }
    }

    std::string url;
    std::string messageFile;  // the commit's, as the editor showed it
};

// These four tests pick shapes by position, so reordering Shapes() would leave the test names
// wrong.
TEST_F(DispatchTest, SelectionOfSeveralItemsWithAwkwardNames) { RunEveryOperation(Shapes()[0]); }
TEST_F(DispatchTest, CursorOnAFile) { RunEveryOperation(Shapes()[1]); }
TEST_F(DispatchTest, CursorOnAFolder) { RunEveryOperation(Shapes()[2]); }
TEST_F(DispatchTest, CursorOnParentIsTheWholeFolder) { RunEveryOperation(Shapes()[3]); }

// The helper child in place of svn, for what real svn cannot show.
class HelperDispatchTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        MakeWorkingCopy({{"a.c", "a\n"}, {"b.c", "b\n"}, {"c.c", "c\n"}, {"sub/d.c", "d\n"}});
        UseRecordingHelper();
    }
};

TEST_F(HelperDispatchTest, TwelveSelectedListsTenThenEllipsisAndGivesAllTwelve) {
    std::vector<std::string> names;
    // Gives f101.c to f112.c: with equal digit counts, sorting by name and by number agree, so the
    // expected order is plain.
    for (int i = 1; i <= 12; ++i) names.push_back("f" + std::to_string(100 + i) + ".c");
    for (const std::string& name : names) WriteFile(wc + "/" + name, "x\n");
    PanelState panel = PanelState::OfFolder(wc);
    for (const std::string& name : names) panel.items[static_cast<std::size_t>(panel.IndexOf(name))].selected = true;
    ShowPanel(panel);
    host.ChooseMenuText("&Remove");
    host.AnswerMessage(kConfirmOk);
    OpenFromPluginsMenu();

    std::string expected = "Subversion\nRemove 12 items?\n";
    // Only the box is cut at ten names; the arguments checked below must still hold all twelve.
    for (std::size_t i = 0; i < 10; ++i) expected += names[i] + "\n";
    expected += "...\n";
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{expected});
    std::vector<std::string> arguments{"delete"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    EXPECT_EQ(RecordedArguments(), arguments);
}

TEST_F(HelperDispatchTest, CancelOrEscapeAtEveryQuestionRunsNothing) {
    struct Case {
        const char* entry;
        std::function<void(TestHost&)> refuse;
    };
    // -1 stands for Escape, the named constants for the Cancel button.
    const std::vector<Case> cases = {
        {"&Update...", [](TestHost& answers) { answers.AnswerDialog(kUpdateCancel); }},
        {"&Update...", [](TestHost& answers) { answers.AnswerDialog(-1); }},
        {"&Differences", [](TestHost& answers) { answers.AnswerDialog(kDiffCancel); }},
        {"&Differences", [](TestHost& answers) { answers.AnswerDialog(-1); }},
        {"&Add", [](TestHost& answers) { answers.AnswerDialog(kAddCancel); }},
        {"&Add", [](TestHost& answers) { answers.AnswerDialog(-1); }},
        {"&Log", [](TestHost& answers) { answers.AnswerMessage(-1); }},
        {"&Stat", [](TestHost& answers) { answers.AnswerMessage(kConfirmCancel); }},
        {"&Remove", [](TestHost& answers) { answers.AnswerMessage(-1); }},
        {"&Remove", [](TestHost& answers) { answers.AnswerMessage(kConfirmCancel); }},
    };
    ShowPanel(PanelState::OfFolder(wc).Select({"a.c"}));
    for (const Case& example : cases) {
        SCOPED_TRACE(example.entry);
        host.runningDialogs.clear();
        host.controls.clear();
        host.ChooseMenuText(example.entry);
        example.refuse(host);
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        EXPECT_EQ(Runs(), 1u);  // the probe alone
        // A reply still queued would mean that its question was never asked, and the case would
        // have proved nothing.
        EXPECT_TRUE(host.menuScript.empty() && host.dialogScript.empty() && host.messageScript.empty());
        // Nothing changed, so the panels are not re-read.
        for (const ControlCall& call : host.controls) EXPECT_EQ(call.command, far::FCTL_GETPANELINFO);
    }
    host.runningDialogs.clear();
    // Escape in the menu itself, before any operation is chosen, must also leave the probe as the
    // only run.
    host.EscapeMenu();
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(Runs(), 1u);
    EXPECT_TRUE(host.editors.empty());
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"info", "--non-interactive"}));
}

TEST_F(HelperDispatchTest, FullPathsLoseTheFolderPrefixOnlyWhereTheFolderEnds) {
    // Swaps the last two letters of the path for capitals, giving a path that differs from the
    // folder's only in case.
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
    // Only the first path is shortened. "shop" directly after the folder's name shares its text
    // but not its end, so a bare prefix comparison would wrongly cut it to "shop/y.c".
    EXPECT_EQ(RecordedArguments(),
              (std::vector<std::string>{"blame", "sub/d.c", "/elsewhere/x.c", wc + "shop/y.c", folderCase + "/z.c"}));
}

TEST_F(HelperDispatchTest, BrowseReturnsThePanelHandle) {
    host.ChooseMenuText("Bro&wse");
    const far::HANDLE panel = OpenFromPluginsMenu();
    EXPECT_NE(panel, far::INVALID_HANDLE_VALUE);
    // An open panel belongs to the plugin until it is closed. The check is needed because
    // EXPECT_NE does not stop the test.
    if (panel != far::INVALID_HANDLE_VALUE) host.Plugin().ClosePlugin(panel);
}

}  // namespace
}  // namespace quibel::test
