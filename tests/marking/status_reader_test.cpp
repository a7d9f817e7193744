// The status reader against real svn output and against damaged documents.
#include <algorithm>
#include <chrono>
#include <map>

#include "marking/marking.hpp"
#include "svn/status_reader.hpp"
#include "tests/marking/every_status_fixture.hpp"
#include "tests/marking/marking_fixture.hpp"
#include "tests/support/run_result_print.hpp"
#include "tests/support/status_xml_cases.hpp"

namespace quibel::test {
namespace {

using enum ItemStatus;

// Checks the way from a StatusQuery through svn's arguments and XML answer to StatusRecords and a
// StatusOutcome. Real svn supplies one full working copy; a scripted helper supplies answers that
// are cut off, huge or name paths outside the targets; stored documents go straight to
// ReadStatusList. The rule behind most cases is all or nothing: an answer that fails anywhere must
// not pass for a complete list. The folder of a run comes from the query or, where that leaves it
// unset, from the active panel, so one of them is set before RunStatus.
class StatusReaderTest : public PluginCoreTest {
protected:
    // Indexes the records by path for lookup in any order. A path delivered twice fails the test
    // here, since the map alone would hide it by keeping the last one.
    std::map<std::string, StatusRecord> ReadAll(const StatusQuery& query) {
        std::map<std::string, StatusRecord> records;
        const StatusOutcome outcome = RunStatus(query, [&](const StatusRecord& record) {
            EXPECT_FALSE(records.contains(record.path)) << record.path;
            records[record.path] = record;
        });
        EXPECT_TRUE(outcome.ok()) << outcome.detail;
        return records;
    }
};

// What a record says, in the order of its fields.
std::string Describe(const StatusRecord& r) {
    // Gives eight fixed columns and then the changelist, if there is one. A file added with
    // history that has a tree conflict reads "A -+--C-": item A, blank properties, no working copy
    // lock, copied, not switched, no token, tree conflict, not out of date.
    std::string text;
    text += StatusLetter(r.item);
    text += StatusLetter(r.properties);
    text += r.workingCopyLocked ? 'L' : '-';
    text += r.copied ? '+' : '-';
    text += r.switched ? 'S' : '-';
    text += r.lockToken.empty() ? '-' : 'K';
    text += r.treeConflict ? 'C' : '-';
    text += r.outOfDate ? '*' : '-';
    if (!r.changelist.empty()) text += " " + r.changelist;
    return text;
}

TEST_F(StatusReaderTest, EveryCaseOfARealWorkingCopyBecomesItsRecord) {
    const EveryStatusCopy copy = MakeEveryStatusCopy(sandbox);
    host.SetActivePanel(PanelState::OfFolder(copy.wc));
    StatusQuery query;
    // Without the repository's answer stale.c would not be known as out of date, and without
    // noIgnore build.log would be missing from the records.
    query.askRepository = true;
    query.noIgnore = true;
    const auto records = ReadAll(query);

    // item, props, L, +, S, K, tree conflict, out of date, changelist
    const std::map<std::string, std::string> expected = {
        {".", " M------"},
        {"precious.c", "M ------"},
        {"both.c", "MM------"},
        {"props.c", " M------"},
        {"dir", " M------"},
        {"text.c", "C ------"},
        {"text.c.mine", "? ------"},
        {"text.c.r1", "? ------"},
        {"text.c.r2", "? ------"},
        {"propc.c.prej", "? ------"},
        {"textprop.c.mine", "? ------"},
        {"textprop.c.prej", "? ------"},
        {"textprop.c.r1", "? ------"},
        {"textprop.c.r2", "? ------"},
        {"propc.c", " C------"},
        {"textprop.c", "CC------"},
        {"tree.c", "A -+--C-"},
        {"copied.c", "AM-+----"},
        {"replaced.c", "R ------"},
        {"deleted.c", "D ------"},
        {"missing.c", "! ------"},
        {"obstructed.c", "~ ------"},
        {"build.log", "I ------"},
        {"locked.c", "  ---K--"},
        {"listed.c", "M ------ later"},
        {"sub", "  --S---"},
        {"stale.c", "  -----*"},
        {"with blank.c", "M ------"},
        {"new file.txt", "? ------"},
        {kNewlineName, "? ------"},
        {kCrName, "? ------"},
        {kMarkupName, "? ------"},
        {kNonAsciiName, "? ------"},
    };
    std::map<std::string, std::string> described;
    for (const auto& [path, record] : records) described[path] = Describe(record);
    // Comparing whole maps also catches records too many. dir/inner.c is unchanged and the query
    // is not verbose, so it must not appear.
    EXPECT_EQ(described, expected);

    // The revisions and the author of an item changed in both copies.
    const StatusRecord& text = records.at("text.c");
    // Creating the repository made revision 1 and the other copy's commit revision 2. text.c was
    // updated to 2 by name, while stale.c was left out of that update and stays at 1.
    EXPECT_EQ(text.workingRevision, 2);
    EXPECT_EQ(text.lastChangedRevision, 2);
    EXPECT_FALSE(text.lastChangedAuthor.empty());
    EXPECT_EQ(records.at("new file.txt").workingRevision, kNoRevision);
    EXPECT_EQ(records.at("stale.c").workingRevision, 1);
    EXPECT_TRUE(records.at("locked.c").lockToken.starts_with("opaquelocktoken:"));
    // The same user ran the commit and the lock, so the two names must agree.
    EXPECT_EQ(records.at("locked.c").lockOwner, text.lastChangedAuthor);
}

TEST_F(StatusReaderTest, QueryOptionsReachSvnAsArguments) {
    const std::string folder = sandbox.Root() + "/folder";
    WriteFile(folder + "/-a.c", "a\n");
    host.SetActivePanel(PanelState::OfFolder(folder));
    const std::string argsFile = sandbox.Root() + "/args";
    // The helper has to write a whole document, though an empty one, or the run would count as
    // unreadable and not be ok.
    UseHelper("say '<status></status>' args '" + argsFile + "'");
    StatusQuery query;
    query.targets = {"-a.c", "sub dir"};
    query.askRepository = query.verbose = query.noIgnore = true;
    query.depth = StatusDepth::Immediates;
    EXPECT_TRUE(RunStatus(query, [](const StatusRecord&) {}).ok());
    std::string args = ReadFile(argsFile);
    // The helper ends each argument with a NUL, which becomes a blank here; this is why the
    // expected text ends with one.
    std::replace(args.begin(), args.end(), '\0', ' ');
    // The target -a.c arrives as ./-a.c, because svn would read a leading dash as an option. The
    // other target needs no prefix and gets none.
    EXPECT_EQ(args, "status --xml --show-updates --verbose --no-ignore --depth immediates ./-a.c sub dir ");
}

// svn's failure is shown with its output; output that is not a whole status
// document is reported as such.
TEST_F(StatusReaderTest, FailedOrUnreadableRunsDeliverNothing) {
    const std::string folder = sandbox.Root() + "/folder";
    WriteFile(folder + "/a.c", "a\n");
    struct Case {
        std::string script;
        StatusOutcome::Kind kind;
    };
    // The first answer is cut off too, but the exit code decides and the kind is SvnFailed. In the
    // last one svn succeeds and the entry itself is complete; the missing end tags alone make it
    // unreadable, since more entries could have followed.
    const Case cases[] = {
        {"say '<status><target path=\".\"><entry path=\"a.c\">' warn 'svn: E155037: broken\\n' exit 1",
         StatusOutcome::Kind::SvnFailed},
        {"say 'M       a.c\\n'", StatusOutcome::Kind::Unreadable},
        {"say '<status><target path=\".\"><entry path=\"a.c\"><wc-status item=\"modified\" props=\"none\"/>"
         "</entry>'",
         StatusOutcome::Kind::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        host.SetActivePanel(PanelState::OfFolder(folder));
        // One box is expected for each case, so those of earlier cases are dropped.
        host.messages.clear();
        UseHelper(c.script);
        host.AnswerMessage(1);  // the result box: do not open the output
        const StatusOutcome outcome = RunStatus(StatusQuery{}, [](const StatusRecord&) {});
        EXPECT_EQ(outcome.kind, c.kind);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].flags, far::FMSG_WARNING);
        if (c.kind == StatusOutcome::Kind::Unreadable) {
            EXPECT_FALSE(outcome.detail.empty());
            EXPECT_NE(host.messages[0].items.at(1).find("cannot be read"), std::string::npos);
        }
    }
}

// svn's answer holds an attribute of 100 MB: svn has long ended while it is
// still read, under the running dialog, and Break stops the reading. The run
// counts as broken off, and nothing is left behind.
TEST_F(StatusReaderTest, BreakStopsTheReadingOfAHugeAnswer) {
    const std::string folder = sandbox.Root() + "/folder";
    WriteFile(folder + "/a.c", "a\n");
    // The path attribute is 100 << 20, or 104857600, bytes long. No record can be complete before
    // it ends, so a reader that looked for Break just between records would run on through all of
    // it.
    UseHelper("say '<?xml version=\"1.0\"?><status><target path=\".\"><entry path=\"' out " +
              std::to_string(100 << 20) +
              " say '\"><wc-status item=\"normal\" props=\"none\"/></entry></target></status>\n'");
    host.BreakRunningDialogAfter(std::chrono::milliseconds(1500));
    host.AnswerMessage(1);  // the box after the break: do not open the output
    StatusQuery query;
    // No panel is set in this test, so the query itself names the folder.
    query.folder = folder;
    int records = 0;
    const StatusOutcome outcome = RunStatus(query, [&records](const StatusRecord&) { ++records; });
    EXPECT_EQ(outcome.kind, StatusOutcome::Kind::SvnFailed);
    // svn ended by itself, yet the run must say broken off: a reading that was stopped gives no
    // usable list.
    EXPECT_EQ(outcome.run, RunResult::BrokenOff());
    EXPECT_EQ(records, 0);
    ASSERT_EQ(host.runningDialogs.size(), 1u);
    const RunningDialogCall& dialog = host.runningDialogs[0];
    ASSERT_TRUE(dialog.firstStopAt.has_value());
    // The time runs from the first stop request to the closing of the dialog, so it measures how
    // soon the reader gives up and not how long the answer took.
    EXPECT_LT(dialog.closedAt - *dialog.firstStopAt, std::chrono::milliseconds(1000));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(1), "svn was stopped");
}

// svn names an entry from the target as it was given: one that is not the
// target or below it makes the whole answer unreadable, whatever the target.
TEST_F(StatusReaderTest, EntriesOutsideTheTargetsMakeTheAnswerUnreadable) {
    const std::string folder = sandbox.Root() + "/wc";
    WriteFile(folder + "/a.c", "a\n");
    struct Case {
        std::vector<std::string> targets;
        std::string path;
        bool readable;
    };
    // The pairs sit at the edges of the rule. A path that merely begins with the target's text is
    // outside, as wc2/a.c is for wc, and so is one that starts below the target and climbs out
    // through "..". A slash at the end of the target makes no difference, and a relative path does
    // not match an absolute target. With several targets an entry may lie in any of them.
    const Case cases[] = {
        {{"."}, ".", true},
        {{"."}, "sub/a.c", true},
        {{"."}, "..", false},
        {{"."}, "../wc2/a.c", false},
        {{folder}, folder, true},
        {{folder}, folder + "/a.c", true},
        {{folder + "/"}, folder + "/a.c", true},
        {{folder}, folder + "/../etc/passwd", false},
        {{folder}, folder + "2/a.c", false},
        {{folder}, "a.c", false},
        {{"sub", "a.c"}, "a.c", true},
        {{"sub", "a.c"}, "sub/b.c", true},
        {{"sub", "a.c"}, "b.c", false},
    };
    host.SetActivePanel(PanelState::OfFolder(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets.front() + " -> " + c.path);
        host.messages.clear();
        // The document names just the first target, yet a.c is accepted for the targets sub and
        // a.c. The check therefore goes by the query's list and not by the target element around
        // the entry.
        UseHelper("say '<status><target path=\"" + c.targets.front() + "\"><entry path=\"" + c.path +
                  "\"><wc-status item=\"modified\" props=\"none\"/></entry></target></status>'");
        StatusQuery query;
        query.folder = folder;
        query.targets = c.targets;
        std::vector<std::string> seen;
        const StatusOutcome outcome =
            RunStatus(query, [&](const StatusRecord& record) { seen.push_back(record.path); });
        if (c.readable) {
            EXPECT_TRUE(outcome.ok()) << outcome.detail;
            // The path is delivered as svn wrote it, not shortened to the part below the target.
            EXPECT_EQ(seen, std::vector<std::string>{c.path});
            continue;
        }
        EXPECT_EQ(outcome.kind, StatusOutcome::Kind::Unreadable);
        // The record is complete and well formed, so nothing but the check of its path keeps it
        // from the callback.
        EXPECT_TRUE(seen.empty());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].items.at(1),
                  "The status svn wrote cannot be read: svn status holds an entry "
                  "outside the folder, \"" +
                      c.path + "\"");
    }
}

// Mark reads the answer for the panel's folder: an entry that climbs out of
// it never reaches the panel, where it would select "..".
TEST_F(StatusReaderTest, MarkNeverSelectsTheParentForAnEntryThatClimbsOut) {
    const std::string folder = sandbox.Root() + "/wc";
    WriteFile(folder + "/a.c", "a\n");
    host.SetActivePanel(PanelState::OfFolder(folder));
    // The first entry is good and would select a.c on its own. It comes before the bad one, so the
    // test also shows that nothing is marked until the whole answer has been accepted.
    UseHelper(
        "say '<status><target path=\".\"><entry path=\"a.c\"><wc-status item=\"modified\" props=\"none\"/>"
        "</entry><entry path=\"../../../etc/passwd\"><wc-status item=\"modified\" props=\"none\"/></entry>"
        "</target></status>'");
    MarkByStatus(MarkKind::Modified);
    EXPECT_EQ(SelectedNames(host.ActivePanel()), std::set<std::string>{});
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].items.at(1).find("outside the folder"), std::string::npos);
}

// Each stored document read from a file: whole ones give their records,
// damaged ones an error (never a list that looks complete).
TEST(StatusReaderDocuments, EachDocumentGivesItsRecordsOrAnError) {
    const std::string folder = MakeTemporaryFolder();
    for (const StatusXmlCase& c : StatusXmlCases()) {
        SCOPED_TRACE(std::string(c.name));
        // All cases share this path, and each one overwrites the document before it.
        const std::string path = folder + "/status.xml";
        WriteFile(path, std::string(c.xml));
        auto list = ReadStatusList(path);
        // This has to be an ASSERT: the lines below take the error or the value according to the
        // result, and going on after a mismatch would compare the wrong one.
        ASSERT_EQ(list.ok(), c.readable) << (list.ok() ? "" : list.error().Describe());
        if (!list.ok()) {
            EXPECT_FALSE(list.error().Describe().empty());
            continue;
        }
        std::vector<std::string> described;
        for (const StatusRecord& record : list.value()) described.push_back(DescribeRecord(record));
        // The lists are compared in order, so records must come in the order of the document.
        EXPECT_EQ(described, c.records);
    }
    RemoveTree(folder);
}

TEST(StatusReaderDocuments, AFileThatCannotBeReadIsAnError) {
    auto list = ReadStatusList("/nonexistent/quibel/status.xml");
    ASSERT_FALSE(list.ok());
    // The error has to name the file, so that a reader of the message knows which one failed.
    EXPECT_NE(list.error().Describe().find("/nonexistent/quibel/status.xml"), std::string::npos);
}

}  // namespace
}  // namespace quibel::test
