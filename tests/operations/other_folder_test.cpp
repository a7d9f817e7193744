// Every operation of the plugins menu on working copy A while the process's
// current folder is in working copy B, with an svn that writes a warning to
// standard error before it runs (as svn does where the user's locale is not
// installed): each acts on A only, runs svn in A, and reads svn's answer as
// it would without the warning.
#include <functional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

constexpr char kWarning[] = "svn: warning: cannot set LC_CTYPE locale";
// The buttons of the dialogs the cases answer.
constexpr int kPatternOk = 4, kDestinationOk = 4, kLogOptionsOk = 11;
// The result box after a command that warned: Show output.
constexpr int kShowOutput = 0;

// Run takes a case in this order: it builds the panel from A's path, queues the menu entries and
// the answers, opens the plugin, and calls check when everything else has been compared.
struct Case {
    const char* name;
    std::function<PanelState(const std::string& a)> panel;
    std::vector<const char*> menu;  // the entries chosen, in order
    std::function<void()> answer;   // scripts the host's answers
    std::function<void(const std::string& a)> check;
};

class OtherFolderTest : public OperationsTest {
protected:
    // Revision 1 is the import, 2 sets svn:ignore and 3 changes x.txt. Both A and B stay at 2, so
    // x.txt is out of date in each.
    void SetUp() override {
        OperationsTest::SetUp();
        const std::string url = sandbox.CreateRepository(
            "repo", {{"a.txt", "a\n"}, {"m.txt", "m\n"}, {"v.txt", "v\n"}, {"r.txt", "r\n"}, {"x.txt", "x\n"}});
        a = sandbox.Checkout(url, "A");
        sandbox.Svn({"propset", "-q", "svn:ignore", "old\n", "."}, a);
        sandbox.Svn({"commit", "-q", "-m", "ignore old"}, a);
        const std::string third = sandbox.Checkout(url, "third");
        WriteFile(third + "/x.txt", "x2\n");
        sandbox.Svn({"commit", "-q", "-m", "newer x"}, third);
        // The commit left A's root at 2 and its files at 1; this brings all of A to 2. Without -r
        // 2 it would fetch the newer x.txt, and the Update case would have nothing to do.
        sandbox.Svn({"update", "-q", "-r", "2"}, a);
        b = sandbox.Checkout(url + "@2", "B");
        // Both copies get the same changes under the same names, so an operation that works in the
        // current folder would find its files and seem to succeed; the folder recorded for each
        // run tells them apart.
        for (const std::string& copy : {a, b}) {
            WriteFile(copy + "/m.txt", "m changed\n");
            WriteFile(copy + "/v.txt", "v changed\n");
            WriteFile(copy + "/new.txt", "new\n");
            WriteFile(copy + "/junk.tmp", "junk\n");
        }
        WriteFile(b + "/a.txt", "changed in B only\n");
        // svn behind a script that records the folder it runs in and its
        // arguments, a line a run, then warns.
        const std::string script = sandbox.Root() + "/warning-svn";
        // The braces put the folder and the arguments through one redirection as a single line.
        // exec lets svn take the script's place, so the caller gets svn's own exit code.
        WriteFile(script, "#!/bin/sh\n{ printf '%s|' \"$(pwd)\"; printf ' %s' \"$@\"; echo; } >> '" + runsFile +
                              "'\necho '" + kWarning + "' >&2\nexec svn \"$@\"\n");
        ASSERT_EQ(RunProgram({"chmod", "+x", script}).exitCode, 0);
        setenv("SVN", script.c_str(), 1);
    }

    // What B looks like to svn: it must not change.
    std::string StateOfB() {
        // Status alone would miss an update in B, because a file brought to a newer revision isn't
        // a modified one; that is why the text of x.txt is added.
        return sandbox.Svn({"status", "--depth", "infinity"}, b).out +
               sandbox.Svn({"propget", "svn:ignore", "."}, b).out + ReadFile(b + "/x.txt");
    }

    void Run(const Case& c) {
        SCOPED_TRACE(c.name);
        WriteFile(runsFile, "");
        host.messages.clear();
        host.editors.clear();
        host.viewers.clear();
        // The panel is built here and not in the table, so it lists A as the earlier cases left
        // it.
        host.SetActivePanel(c.panel(a));
        ASSERT_TRUE(platform::ChangeFolder(b).ok());
        const std::string before = StateOfB();
        for (const char* entry : c.menu) host.ChooseMenuText(entry);
        c.answer();
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        EXPECT_EQ(platform::CurrentFolder().value(), b);
        // An answer left over means a question that didn't come, and it would be given to the next
        // case.
        EXPECT_TRUE(host.dialogScript.empty() && host.messageScript.empty() && host.menuScript.empty());
        const std::vector<std::string> runs = Runs();
        EXPECT_FALSE(runs.empty());
        for (const std::string& run : runs) EXPECT_EQ(run.substr(0, run.find('|')), a) << run;
        EXPECT_EQ(StateOfB(), before);
        c.check(a);
    }

    // "FOLDER| ARGUMENTS" of every run.
    std::vector<std::string> Runs() const {
        // Hides the fixture's Runs(), which counts running dialogs; this one gives the recorded
        // lines. A last line without its newline is left out.
        std::vector<std::string> runs;
        const std::string text = ReadFile(runsFile);
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            runs.push_back(text.substr(start, end - start));
        return runs;
    }

    std::string Editor() const { return host.editors.empty() ? "(no editor)" : host.editors.back().content; }
    std::vector<std::string> Selected() const {
        std::vector<std::string> names;
        for (const PanelItemSpec& item : host.ActivePanel().items)
            if (item.selected) names.push_back(item.name);
        return names;
    }
    std::string StatusOfA() { return sandbox.Svn({"status"}, a).out; }

    std::string a, b;
    // The base class is built before this member, so sandbox can be used here, ahead of SetUp.
    std::string runsFile = sandbox.Root() + "/runs";
};

PanelState Whole(const std::string& folder) { return PanelState::OfFolder(folder); }
std::function<PanelState(const std::string&)> Cursor(const char* name) {
    return [name](const std::string& folder) { return PanelState::OfFolder(folder).CursorOn(name); };
}
std::function<PanelState(const std::string&)> Selection(std::initializer_list<const char*> names) {
    // The array behind an initializer_list is gone once the case has been built, so the function
    // keeps a copy of the names.
    const std::vector<const char*> chosen(names);
    return [chosen](const std::string& folder) {
        PanelState panel = PanelState::OfFolder(folder);
        for (const char* name : chosen) panel.items[static_cast<std::size_t>(panel.IndexOf(name))].selected = true;
        return panel;
    };
}

TEST_F(OtherFolderTest, EveryOperationActsOnThePanelsWorkingCopyAndReadsPastTheWarning) {
    const auto showOutput = [&] { host.AnswerMessage(kShowOutput); };
    // The cases share one A and their order counts: Mark wants m.txt and v.txt still modified,
    // before Revert and Commit clear them, the logs want x.txt at 2, before Update, and Rename
    // moves a.txt after the others have used it.
    const std::vector<Case> cases = {
        {"Mark modified",
         Whole,
         {"Mar&k >", "&Modified"},
         [] {},
         [&](const std::string&) {
             EXPECT_EQ(Selected(), (std::vector<std::string>{"m.txt", "v.txt"}));
         }},
        // Reading the whole folder asks no confirmation.
        {"Stat",
         Whole,
         {"&Stat"},
         showOutput,
         [&](const std::string&) {
             EXPECT_NE(Editor().find("M       m.txt"), std::string::npos) << Editor();
             // a.txt is changed in B only, so its name here would mean that B was read.
             EXPECT_EQ(Editor().find("a.txt"), std::string::npos) << Editor();
             EXPECT_NE(Editor().find(kWarning), std::string::npos) << Editor();
         }},
        {"Log of several items",
         Selection({"a.txt", "x.txt"}),
         {"Log o&ptions..."},
         [&] {
             host.AnswerDialog(kLogOptionsOk);
             showOutput();
         },
         [&](const std::string&) {
             // Revision 3 isn't in A yet, so this log reaches past the working revision. svn log
             // takes several paths only after a URL, hence the check for an svn error with two
             // items.
             EXPECT_NE(Editor().find("newer x"), std::string::npos) << Editor();
             EXPECT_EQ(Editor().find("svn: E"), std::string::npos) << Editor();
         }},
        {"Log, one per item",
         Selection({"a.txt", "x.txt"}),
         {"&Log"},
         [&] {
             host.AnswerMessage(kConfirmOk);
             showOutput();
         },
         [&](const std::string&) {
             // Each from its working revision: A's x.txt is at r2.
             const std::size_t x = Editor().find("====== x.txt ======");
             ASSERT_NE(x, std::string::npos) << Editor();
             // The search starts at x.txt's own heading, since a.txt's log holds the same import
             // message.
             EXPECT_NE(Editor().find("initial import", x), std::string::npos) << Editor();
             EXPECT_EQ(Editor().find("newer x"), std::string::npos) << Editor();
         }},
        {"Differences",
         Cursor("m.txt"),
         {"&Differences"},
         [&] {
             host.AnswerDialog(kDiffOk);
             showOutput();
         },
         [&](const std::string&) { EXPECT_NE(Editor().find("+m changed"), std::string::npos) << Editor(); }},
        {"Info",
         Cursor("a.txt"),
         {"In&fo"},
         showOutput,
         [&](const std::string&) {
             // In the viewer, after the box that shows the warning.
             EXPECT_EQ(host.viewers.size(), 1u);
             EXPECT_TRUE(host.editors.empty());
         }},
        {"Revert's list",
         Cursor("v.txt"),
         {"Rever&t"},
         [&] { host.AnswerMessage(kConfirmOk); },
         [&](const std::string& folder) {
             // The count of 1 and the single line in the box show that the warning wasn't taken
             // for a change.
             ASSERT_FALSE(host.messages.empty());
             EXPECT_EQ(host.messages[0].items,
                       std::vector<std::string>{"Revert\nRevert 1 change(s)?\nmodified    v.txt\n"});
             EXPECT_EQ(ReadFile(folder + "/v.txt"), "v\n");
         }},
        {"Commit's list",
         Cursor("m.txt"),
         {"&Commit"},
         [&] {
             host.EditorTypeFirstLineAndSave("from A");
             host.AnswerMessage(kConfirmOk);
         },
         [&](const std::string&) {
             ASSERT_FALSE(host.editors.empty());
             EXPECT_NE(host.editors[0].content.find(":     M  m.txt\n"), std::string::npos) << host.editors[0].content;
             EXPECT_EQ(StatusOfA().find("m.txt"), std::string::npos) << StatusOfA();
         }},
        {"Ignore",
         Cursor("junk.tmp"),
         {"&Ignore..."},
         [&] { host.AnswerDialog(kPatternOk); },
         [&](const std::string& folder) {
             // The old pattern stays and the new one follows on its own line; the last newline is
             // the one propget prints after the value.
             EXPECT_EQ(sandbox.Svn({"propget", "svn:ignore", "."}, folder).out, "old\njunk.tmp\n\n");
         }},
        {"Add",
         Cursor("new.txt"),
         {"&Add"},
         [&] { host.AnswerDialog(kAddOk); },
         [&](const std::string&) { EXPECT_NE(StatusOfA().find("A       new.txt"), std::string::npos) << StatusOfA(); }},
        {"Remove",
         Cursor("r.txt"),
         {"&Remove"},
         [&] { host.AnswerMessage(kConfirmOk); },
         [&](const std::string&) { EXPECT_NE(StatusOfA().find("D       r.txt"), std::string::npos) << StatusOfA(); }},
        {"Rename",
         Cursor("a.txt"),
         {"Mo&ve or rename..."},
         [&] {
             // The host runs this on the dialog's items before it closes with OK. Item 2 is the
             // destination field, and snprintf keeps the name within the item's fixed buffer.
             host.AnswerDialog(kDestinationOk, [](std::span<far::FarDialogItem> items) {
                 std::snprintf(items[2].Data, sizeof items[2].Data, "%s", "moved.txt");
             });
         },
         [&](const std::string& folder) { EXPECT_TRUE(platform::PathExists(folder + "/moved.txt")); }},
        {"Update",
         Whole,
         {"&Update..."},
         [&] { host.AnswerDialog(kUpdateOk); },
         [&](const std::string& folder) { EXPECT_EQ(ReadFile(folder + "/x.txt"), "x2\n"); }},
        {"Resolved",
         Whole,
         {"R&esolved"},
         [] {},
         [&](const std::string&) {
             // No answer is queued since nothing is asked, and the warning must not add a box of
             // its own to this one.
             EXPECT_EQ(host.messages.size(), 1u);
             EXPECT_EQ(host.messages.at(0).items, std::vector<std::string>{"Subversion\nNothing here is in conflict."});
         }},
        // Cleanup of the root svn info names, not of its answer's first line.
        {"Cleanup",
         Whole,
         {"Clea&nup"},
         showOutput,
         [&](const std::string& folder) {
             // The last run is the cleanup itself. A's path stands in it twice: as the folder svn
             // ran in and as the argument.
             EXPECT_EQ(Runs().back(), folder + "| --non-interactive cleanup --include-externals " + folder);
         }},
    };
    for (const Case& c : cases) Run(c);
}

}  // namespace
}  // namespace quibel::test
