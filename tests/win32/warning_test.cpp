// Every operation that reads svn's answer, in the Windows DLL's code, with
// svn (the helper in its place) writing a warning to standard error first,
// as svn does where the user's locale is not installed: each comes to the
// same result as without the warning.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "marking/marking.hpp"
#include "operations/cleanup.hpp"
#include "operations/commit.hpp"
#include "operations/ignore.hpp"
#include "operations/log_options.hpp"
#include "operations/revert.hpp"
#include "panel/panel_entry.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// The trailing blank separates this step from the script it is put in front of.
constexpr char kWarning[] = "warn 'svn: warning: cannot set LC_CTYPE locale\\n' ";
// Three states, so that each operation has something to pick and something to leave out: Mark
// takes only a.c, Commit and Revert take a.c and d.c, and the panel shows them all.
constexpr char kStatus[] =
    "say '<?xml version=\"1.0\"?><status><target path=\".\">"
    "<entry path=\"a.c\"><wc-status item=\"modified\" props=\"none\" revision=\"7\"></wc-status></entry>"
    "<entry path=\"b c.txt\"><wc-status item=\"unversioned\" props=\"none\"></wc-status></entry>"
    "<entry path=\"d.c\"><wc-status item=\"deleted\" props=\"none\" revision=\"7\"></wc-status></entry>"
    "</target></status>\\n' ";

class Win32Warning : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
        FillHostContext(host.StartupInfo());
        ASSERT_TRUE(platform::MakeFolder(work.File(".svn")).ok());
        WriteBytes(work.File("a.c"), "a\r\n");
        WriteBytes(work.File("b c.txt"), "b\r\n");
        // junk.tmp is on disk but not in kStatus, and d.c is in kStatus but not on disk. The panel
        // must list both, the first as Unknown and the second as Deleted.
        WriteBytes(work.File("junk.tmp"), "j\r\n");
    }
    // Only tmp has to be empty. The working copy and the recorded file have folders of their own,
    // so they do not count as left behind.
    void TearDown() override { EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind"; }

    // What operation comes to with the helper running script, without the
    // warning and then with it: both, for the caller to compare.
    std::pair<std::string, std::string> WithAndWithout(const std::string& script,
                                                       const std::function<std::string()>& operation) {
        std::string results[2];
        for (int warns = 0; warns < 2; ++warns) {
            // The warning goes in front of the whole script, so it is written before the answer,
            // and again by every svn call the operation makes.
            ScopedVariable steps("QBHELPER_SCRIPT", (warns ? kWarning : "") + script);
            // Boxes and editors gather in the shared host. Without clearing them the second result
            // would hold the first run's text too, and the two would differ for no fault of the
            // operation.
            host.messages.clear();
            host.editors.clear();
            // The operation has to read its record before it returns, since the file is removed
            // right after, so that the second run cannot pass on the first one's record.
            results[warns] = operation();
            (void)platform::RemoveFile(recorded);
        }
        return {results[0], results[1]};
    }

    // The helper ends each argument with a NUL, shown here as a blank. That is why the expected
    // texts of Cleanup and Log end in one, and why "b c.txt" looks like two arguments. A missing
    // file gives a text of its own, which then fails the comparison.
    std::string Recorded() const {
        auto content = platform::ReadWholeFile(recorded);
        if (!content) return "(nothing recorded)";
        std::string text = content.value();
        for (char& c : text)
            if (c == '\0') c = ' ';
        return text;
    }

    TemporaryFolder tmp;
    TemporaryFolder work;
    // The folders stand before the members made from them: recorded needs records, and the
    // variable for TMP needs tmp.
    TemporaryFolder records;
    ScopedVariable tmpVariable{"TMP", tmp.Path()};
    ScopedVariable svn{"SVN", HelperPath()};
    std::string recorded = records.File("recorded");
    test::TestHost& host = test::TestHost::Get();
};

TEST_F(Win32Warning, EveryReaderOfSvnsAnswerComesToTheSameResult) {
    struct Case {
        const char* name;
        std::string script;
        std::function<std::string()> operation;
        std::string expected;
    };
    // The operations capture the fixture and the expected texts use its folders, so the table is
    // built inside the test. Nothing runs until the loop below calls each operation twice.
    const std::vector<Case> cases = {
        {"the panel's statuses", kStatus,
         [&] {
             host.SetActivePanel(test::PanelState{far::PTYPE_FILEPANEL, false, work.Path(), {}, 0, 2});
             far::HANDLE panel = OpenWorkingCopyPanel();
             far::PluginPanelItem* items = nullptr;
             int count = 0;
             PanelGetFindData(panel, &items, &count, 0);
             std::string listed;
             for (int i = 0; i < count; ++i)
                 listed += std::string(platform::FileNamePart(items[i].FindData.cFileName)) + "=" +
                           (items[i].Description ? items[i].Description : "-") + ";";
             // The names and descriptions are already copied into listed; the items must not be
             // read after this, and they are given back while the panel is still open.
             PanelFreeFindData(panel, items, count);
             ClosePanel(panel);
             return listed;
         },
         "a.c=Modified;b c.txt=Unversioned;d.c=Deleted;junk.tmp=Unknown;"},
        {"Mark", kStatus,
         [&] {
             // Marking works on the host's active panel, so the panel is set anew for each run and
             // no selection is carried over.
             host.SetActivePanel(test::PanelState::OfFolder(work.Path()));
             MarkByStatus(MarkKind::Modified);
             std::string selected;
             for (const test::PanelItemSpec& item : host.ActivePanel().items)
                 if (item.selected) selected += item.name + ";";
             return selected;
         },
         "a.c;"},
        {"Commit's list", kStatus,
         [&] {
             // The editor's behaviour has to be set before the commit opens it. The expected list
             // leaves out b c.txt, which is unversioned.
             host.EditorLeaveUnsaved();
             CommitWithMessage(work.Path(), {});
             return host.editors.empty() ? std::string("(no editor)") : host.editors[0].content;
         },
         "\r\n--This line, and those below, will be ignored--\r\n"
         ": ----------------------------------------------------------------------\r\n"
         ": Changes to commit:\r\n:     M  a.c\r\n:     D  d.c\r\n"},
        {"Revert's list", kStatus,
         [&] {
             // The answer must be waiting before the box opens. Its text counts 2 changes, a.c and
             // d.c, without the unversioned file.
             host.AnswerMessage(1);  // Cancel
             RevertChanges(work.Path(), {});
             std::string boxes;
             for (const test::MessageCall& box : host.messages)
                 for (const std::string& item : box.items) boxes += item + "|";
             return boxes;
         },
         "Revert\nRevert all 2 change(s) in the whole folder " + std::string(platform::FileNamePart(work.Path())) +
             "?\nmodified    a.c\ndeleted     d.c\n|"},
        {"Ignore", "say 'old\\n' keep-file '" + recorded + "'",
         [&] {
             // The script's answer is the present list, "old". The list that is recorded must hold
             // it with the new name after it, so a warning taken for part of the answer would end
             // up in the ignore list.
             host.AnswerDialog(4);  // by name
             ChangeIgnore(IgnoreChange::Add, work.Path(), {"junk.tmp"});
             return Recorded();
         },
         "old\njunk.tmp\n"},
        {"Cleanup", "say 'C:/wc root\\n' args '" + recorded + "'",
         [&] {
             // svn's first answer becomes the target of the cleanup, without its line end. The
             // same script serves both calls, and the record that remains is the cleanup's.
             CleanUpWorkingCopy(work.Path(), false);
             return Recorded();
         },
         "cleanup --include-externals C:/wc root "},
        {"Log of several items", "say 'https://server/repo\\n' args '" + recorded + "'",
         [&] {
             host.AnswerDialog(11);  // OK
             // The repository address comes from svn's answer and stands before the two names,
             // which stay relative to it.
             LogWithOptions(work.Path(), {"a.c", "b c.txt"});
             return Recorded();
         },
         "log --limit 100 https://server/repo a.c b c.txt "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [without, with] = WithAndWithout(c.script, c.operation);
        // The run without the warning is held against a fixed text first; comparing only the two
        // runs would also pass if both were wrong in the same way.
        EXPECT_EQ(without, c.expected);
        EXPECT_EQ(with, without);
    }
}

}  // namespace
}  // namespace quibel::win32test
