// Acting on revisions from the history panel's menu, each checked with svn
// itself; Break while paging; a server that wants a log-in; the ways in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "svn/login_dialog.hpp"
#include "tests/history/history_fixture.hpp"
#include "tests/support/svn_servers.hpp"

namespace quibel::test {
namespace {

constexpr int kMenuKey = far::VK_F2;
// Button indexes for AnswerMessage, in the order the question boxes show them.
constexpr int kOk = 0;
constexpr int kCancel = 1;

// Asks svn directly, so that a result is checked against the repository or working copy and not
// against what the plugin says. The exit code is not looked at: a failed command shows up as
// unexpected text.
std::string SvnOut(SvnSandbox& sandbox, const std::vector<std::string>& arguments, const std::string& folder = "") {
    return sandbox.Svn(arguments, folder).out;
}

// Subversion refuses to change revision properties unless this hook exists and exits with 0. It is
// run as a program, hence the mode. A later call replaces the earlier body, which lets one test go
// from refusal to consent.
void WriteHook(const std::string& repository, const std::string& body) {
    const std::string hook = repository + "/hooks/pre-revprop-change";
    WriteFile(hook, "#!/bin/sh\n" + body);
    chmod(hook.c_str(), 0755);
}

using HistoryActionTest = HistoryTest;

TEST_F(HistoryActionTest, UpdatesTheWorkingCopyToARevisionAfterAskingFirst) {
    MakeRepository();
    const std::string wc = sandbox.Checkout(url + "/trunk", "wc");
    ASSERT_NE(OpenLog(".", wc), far::INVALID_HANDLE_VALUE);
    // The menu acts on the item under the cursor, so the list is read with the cursor placed on
    // r160 first.
    List("160");
    host.ChooseMenuText("&Update the working copy to this revision");
    host.AnswerMessage(kCancel);
    ASSERT_EQ(Key(kMenuKey), 1);
    // Still at 250, the revision checked out: cancelling must leave the working copy alone.
    EXPECT_EQ(SvnOut(sandbox, {"info", "--show-item", "revision", wc}), "250\n");
    EXPECT_NE(LastMessage().find("Update " + wc + " to revision 160?"), std::string::npos) << LastMessage();

    host.ChooseMenuText("&Update the working copy to this revision");
    host.AnswerMessage(kOk);
    ASSERT_EQ(Key(kMenuKey), 1);
    EXPECT_EQ(SvnOut(sandbox, {"info", "--show-item", "revision", wc}), "160\n");
    // An empty status tells a real update from a backward merge, which would give the same file
    // contents but leave them as local changes.
    EXPECT_EQ(SvnOut(sandbox, {"status", wc}), "");
}

TEST_F(HistoryActionTest, MergesARevisionOrTheSelectedOnesIntoTheWorkingCopyTheHistoryWasOpenedFrom) {
    MakeRepository();
    const std::string branch = sandbox.Checkout(url + "/branches/b1", "branch");
    // The history is of a trunk URL, but the panel stood in the branch's working copy. That folder
    // is the target of the merge.
    ASSERT_NE(OpenLog(url + "/trunk", branch), far::INVALID_HANDLE_VALUE);
    List("200");
    host.ChooseMenuText("&Merge this revision into the working copy");
    host.AnswerMessage(kOk);
    ASSERT_EQ(Key(kMenuKey), 1);
    // The question is the first box shown; its text follows the title, hence item 1.
    EXPECT_NE(host.messages.front().items.at(1).find("Merge r200 of " + url + "/trunk into " + branch + "?"),
              std::string::npos);
    const std::string diff = SvnOut(sandbox, {"diff", "merge.txt"}, branch);
    EXPECT_NE(diff.find("-two\n+TWO\n"), std::string::npos) << diff;
    // The result is the operations menu's merge result: with the mergeinfo it recorded.
    ASSERT_FALSE(host.viewers.empty());
    EXPECT_NE(host.viewers.back().content.find("after the merge:\n/trunk:200\n"), std::string::npos)
        << host.viewers.back().content;
    // Undoes the first merge. Otherwise its "+TWO" would still be in the diff below and prove
    // nothing about the second one.
    sandbox.Svn({"revert", "-R", "-q", "."}, branch);

    List("210");
    // Selecting comes after listing, when the names are in the panel. The menu text then counts
    // the selection, here 2.
    Select({"200", "210"});
    host.ChooseMenuText("Merge the 2 &selected revisions into the working copy");
    host.AnswerMessage(kOk);
    ASSERT_EQ(Key(kMenuKey), 1);
    const std::string both = SvnOut(sandbox, {"diff"}, branch);
    // One added line is looked for from each selected revision, so a merge of the cursor's r210
    // alone would fail: "+TWO" comes from r200.
    EXPECT_NE(both.find("+TWO"), std::string::npos) << both;
    EXPECT_NE(both.find("+unicode changed"), std::string::npos) << both;
}

TEST_F(HistoryActionTest, MergedRevisionsFollowTheRevisionThatMergedThemWithG) {
    MakeRepository();
    const std::string branch = sandbox.Checkout(url + "/branches/b1", "branch");
    // The made repository ends at r250, so committing this merge creates r251, the newest entry of
    // the branch's history.
    sandbox.Svn({"merge", "-q", "-c", "200", url + "/trunk", "."}, branch);
    sandbox.Svn({"commit", "-q", "-m", "Merge r200"}, branch);
    ASSERT_NE(OpenLog(url + "/branches/b1", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(NamesOf(List()).front(), "251");
    host.ChooseMenuText("Include mer&ged revisions (-g)");
    ASSERT_EQ(Key(kMenuKey), 1);
    // A revision that came in through a merge is listed under the one that merged it, with "+"
    // before its number. The cursor can be put on it by that name.
    const std::vector<HistoryItem> items = List("+200");
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(NamesOf(items)[0], "251");
    EXPECT_EQ(NamesOf(items)[1], "+200");
    EXPECT_EQ(items[1].description, "change 200");
    EXPECT_NE(Title().find("[with merged revisions]"), std::string::npos) << Title();
    ASSERT_EQ(SetDirectory("+200"), 1);
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"/trunk/merge.txt"}));
    ASSERT_EQ(SetDirectory(".."), 1);
    // Coming back from the revision's paths must keep the merged revisions listed, so the number
    // of rows is the same as before.
    EXPECT_EQ(List("+200").size(), items.size());
}

TEST_F(HistoryActionTest, RevertsTheChangeOfARevisionInTheWorkingCopy) {
    MakeRepository();
    const std::string wc = sandbox.Checkout(url + "/trunk", "wc");
    ASSERT_NE(OpenLog(".", wc), far::INVALID_HANDLE_VALUE);
    List("200");
    host.ChooseMenuText("&Revert this revision's change in the working copy");
    host.AnswerMessage(kOk);
    ASSERT_EQ(Key(kMenuKey), 1);
    const std::string diff = SvnOut(sandbox, {"diff", "merge.txt"}, wc);
    // The reverse of what merging r200 gives: there "two" becomes "TWO", here "TWO" becomes "two"
    // again.
    EXPECT_NE(diff.find("-TWO\n+two\n"), std::string::npos) << diff;
    // The exact match also shows that the folder itself has no change, so no mergeinfo was
    // recorded on it.
    EXPECT_EQ(SvnOut(sandbox, {"status", "-q"}, wc), "M       merge.txt\n");
}

TEST_F(HistoryActionTest, EditsALogMessageWhereTheHookAllowsItAndShowsTheHooksWordsWhereItRefuses) {
    MakeRepository();
    ASSERT_NE(OpenLog(url, sandbox.Root()), far::INVALID_HANDLE_VALUE);
    // The hook's standard error is passed on by svn in its own error, which is how these words can
    // reach the message box.
    WriteHook(repository, "echo 'Messages are not changed here' >&2\nexit 1\n");
    List("250");
    host.ChooseMenuText("&Edit the log message");
    host.EditorTypeFirstLineAndSave("Reworded\n");
    host.AnswerMessage(kOk);
    ASSERT_EQ(Key(kMenuKey), 1);
    ASSERT_FALSE(host.editors.empty());
    // The editor's content as it was opened, before the new first line was typed: the current log
    // message.
    EXPECT_EQ(host.editors.front().content, "change 250");
    EXPECT_NE(LastMessage().find("Messages are not changed here"), std::string::npos) << LastMessage();
    EXPECT_EQ(SvnOut(sandbox, {"propget", "--revprop", "-r", "250", "svn:log", url}), "change 250\n");

    // The same steps are repeated with a hook that consents, so only the hook decides the outcome.
    WriteHook(repository, "exit 0\n");
    host.ChooseMenuText("&Edit the log message");
    host.EditorTypeFirstLineAndSave("Reworded\n");
    host.AnswerMessage(kOk);
    ASSERT_EQ(Key(kMenuKey), 1);
    // The typed line goes above the old text. The final line end is added by svn when it prints
    // the property, which is why the description compared below has none.
    EXPECT_EQ(SvnOut(sandbox, {"propget", "--revprop", "-r", "250", "svn:log", url}), "Reworded\nchange 250\n");
    const std::vector<HistoryItem> items = List();
    EXPECT_EQ(items.front().name, "250");
    EXPECT_EQ(items.front().description, "Reworded\nchange 250");
    // The column holds just the first line of the message, while the description holds all of it.
    EXPECT_EQ(items.front().columns.at(2), "Reworded");
    EXPECT_TRUE(sandbox.TmpLeftovers().empty());
}

TEST_F(HistoryActionTest, ARevisionsPropertiesOpenOverTheHistoryAndAreChangedAfterAQuestion) {
    MakeRepository();
    ASSERT_NE(OpenLog(url, sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List("250");
    host.ChooseMenuText("Revision &properties");
    ASSERT_EQ(Key(kMenuKey), 1);
    // The properties are shown through the same panel handle, so the title is what tells the two
    // views apart.
    EXPECT_EQ(Title(), "SVN properties of revision 250");
    const std::vector<HistoryItem> items = List("svn:log");
    EXPECT_EQ(NamesOf(items), (std::vector<std::string>{"svn:author", "svn:date", "svn:log"}));
    EXPECT_EQ(items.at(2).description, "change 250");

    // The hook must be in place before F4, which changes the property under the cursor, here
    // "svn:log".
    WriteHook(repository, "exit 0\n");
    host.EditorTypeFirstLineAndSave("Reworded\n");
    host.AnswerMessage(kOk);
    ASSERT_EQ(Key(far::VK_F4), 1);
    // LastMessage ends each item with a line end, so this exact text means that the box has two
    // items, the title and the question.
    EXPECT_EQ(LastMessage(), "Subversion\nChange svn:log of revision 250 in the repository?\n");
    EXPECT_EQ(SvnOut(sandbox, {"propget", "--revprop", "-r", "250", "svn:log", url}), "Reworded\nchange 250\n");

    // ".." goes back to the history, which lists its revisions again.
    ASSERT_EQ(SetDirectory(".."), 1);
    EXPECT_EQ(List().front().name, "250");
    EXPECT_TRUE(sandbox.TmpLeftovers().empty());
}

TEST_F(HistoryActionTest, F5CopiesAFileAsItWasIntoTheOtherPanelsFolderAskingBeforeItOverwrites) {
    MakeRepository();
    const std::string target = MakeTemporaryFolder();
    // Starting from r50 puts r20 on the first page: at most 31 revisions lie between them, and a
    // page holds 100.
    ASSERT_NE(OpenLog(url + "/trunk@50", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List("20");
    ASSERT_EQ(SetDirectory("20"), 1);
    List("/trunk/name with blanks.txt");
    host.anotherPanel = PanelState::OfFolder(target);
    // Even the first copy, with nothing to overwrite, is confirmed by a box.
    host.AnswerMessage(kOk);
    ASSERT_EQ(Key(far::VK_F5), 1);
    const std::string copy = target + "/name with blanks.txt";
    EXPECT_EQ(ReadFile(copy), "replaced\n");

    // Other contents under the same name tell a file that was kept from one that was overwritten.
    WriteFile(copy, "mine\n");
    host.AnswerMessage(kCancel);
    ASSERT_EQ(Key(far::VK_F5), 1);
    EXPECT_NE(LastMessage().find("over the existing " + copy), std::string::npos) << LastMessage();
    EXPECT_EQ(ReadFile(copy), "mine\n");
    host.AnswerMessage(kOk);
    ASSERT_EQ(Key(far::VK_F5), 1);
    EXPECT_EQ(ReadFile(copy), "replaced\n");
    RemoveTree(target);
}

TEST_F(HistoryActionTest, BlamesAFileAsOfTheRevision) {
    MakeRepository();
    ASSERT_NE(OpenLog(url + "/trunk@50", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List("10");
    ASSERT_EQ(SetDirectory("10"), 1);
    List("/trunk/copied.txt");
    host.ChooseMenuText("&Blame as of this revision");
    ASSERT_EQ(Key(kMenuKey), 1);
    ASSERT_EQ(host.viewers.size(), 1u);
    // The viewer must show what svn itself prints for the file with the peg revision 10.
    EXPECT_EQ(host.viewers[0].content, SvnOut(sandbox, {"blame", url + "/trunk/copied.txt@10"}));
    EXPECT_EQ(host.viewers[0].title.value_or(""), "Blame /trunk/copied.txt r10");
}

TEST_F(HistoryActionTest, BreakWhilePagingKeepsTheRevisionsAlreadyLoaded) {
    MakeRepository();
    // The read of the second page never ends by itself.
    const std::string slow = sandbox.Root() + "/svn";
    // The first page is r250 to r151, so the second is asked for with the range 150:1, and only
    // that call sleeps. Any other call goes on to the real svn. With exec, sleep takes the shell's
    // place, so stopping the process stops the sleep itself.
    WriteFile(slow, "#!/bin/sh\ncase \"$*\" in *150:1*) exec sleep 60;; esac\nexec /usr/bin/svn \"$@\"\n");
    chmod(slow.c_str(), 0755);
    // Must be set before the history is opened. SetUp sets it back for the next test.
    setenv("SVN", slow.c_str(), 1);
    ASSERT_NE(OpenLog(url, sandbox.Root()), far::INVALID_HANDLE_VALUE);
    // r151 is the last one loaded, and moving down from the end of the list is what reads the next
    // page.
    List("151");
    host.BreakRunningDialogAfter(std::chrono::milliseconds(300));
    EXPECT_EQ(Key(far::VK_DOWN), 0);
    ASSERT_EQ(SvnRuns(), 2);
    // Far below the 60 seconds of the sleep, so it was Break that ended the wait.
    EXPECT_LT(host.runningDialogs[1].closedAt, std::chrono::milliseconds(20000));
    EXPECT_EQ(NamesOf(List()).size(), 100u);
    EXPECT_NE(Title().find("more below"), std::string::npos);
    EXPECT_NE(LastMessage().find("svn was stopped"), std::string::npos) << LastMessage();
    EXPECT_TRUE(sandbox.TmpLeftovers().empty());
}

TEST_F(HistoryActionTest, ListsAndPagesAHistoryOnAServerThatWantsALogIn) {
    MakeRepository();
    SvnServe server(sandbox.Root(), {{"alice", "s3cr3t-Pw"}});
    // The log-in dialog's user name, password and OK.
    constexpr int kUserName = login_dialog::kUserName, kPassword = login_dialog::kPassword, kLogIn = login_dialog::kOk;
    // Queues one answer to the log-in dialog: the fields are filled in through its items, each
    // write bounded by the size of its buffer, and it closes with OK.
    const auto logIn = [this] {
        host.AnswerDialog(kLogIn, [](std::span<far::FarDialogItem> items) {
            std::snprintf(items[kUserName].Data, sizeof items[kUserName].Data, "%s", "alice");
            std::snprintf(items[kPassword].Data, sizeof items[kPassword].Data, "%s", "s3cr3t-Pw");
        });
    };
    // Two answers, one for each page read below.
    logIn();
    logIn();
    const std::string served = server.Url("history");
    ASSERT_NE(OpenLog(served, sandbox.Root()), far::INVALID_HANDLE_VALUE) << LastMessage() << host.dialogs.size();
    EXPECT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(NamesOf(List("151")).size(), 100u);
    // A password typed is for one command: the next page asks again.
    EXPECT_EQ(Key(far::VK_DOWN), 0);
    EXPECT_EQ(host.dialogs.size(), 2u);
    const std::vector<HistoryItem> items = List("100");
    EXPECT_EQ(items.size(), 200u);
    // Two pages of 100 from r250 downwards: 250 - 200 + 1 = 51.
    EXPECT_EQ(items.back().name, "51");
    ASSERT_EQ(SetDirectory("100"), 1);
    const std::vector<HistoryItem> paths = List();
    ASSERT_EQ(NamesOf(paths), (std::vector<std::string>{"/branches/b1"}));
    // The description of a copied path is its source, with the revision it was copied from.
    EXPECT_EQ(paths[0].description, "/trunk@99");
}

TEST_F(HistoryActionTest, OpensFromTheOperationsMenuOnTheCursorItem) {
    MakeRepository();
    const std::string wc = sandbox.Checkout(url + "/trunk", "wc");
    host.SetActivePanel(PanelState::OfFolder(wc).CursorOn("merge.txt"));
    host.ChooseMenuText("&History");
    // Opened from the plugins menu there is no command text, so the file comes from the cursor of
    // the active panel. Keeping the handle in panel lets TearDown close it.
    panel = host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0);
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"200", "1"}));
    EXPECT_EQ(Title(), "History " + wc + "/merge.txt: r200 to r1");
}

TEST_F(HistoryActionTest, TheWorkingCopyPanelsF3MenuShowsAnItemsHistoryOverItAndDotsComeBack) {
    MakeRepository();
    const std::string wc = sandbox.Checkout(url + "/trunk", "wc");
    host.SetActivePanel(PanelState::OfFolder(wc));
    panel = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>(""));
    ASSERT_NE(panel, far::INVALID_HANDLE_VALUE);
    // Kept to compare with the listing after the way back.
    const std::vector<HistoryItem> entries = List(wc + "/merge.txt");
    host.ChooseMenuText("&History merge.txt");
    ASSERT_EQ(Key(far::VK_F3), 1);
    EXPECT_EQ(NamesOf(List("200")), (std::vector<std::string>{"200", "1"}));
    EXPECT_EQ(CurDir(), "");
    ASSERT_EQ(SetDirectory("200"), 1);
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"/trunk/merge.txt"}));
    // This ".." leads from the paths of r200 to the list of revisions. Only the one further down
    // leaves the history for the working copy.
    ASSERT_EQ(SetDirectory(".."), 1);
    List("200");
    // As a host does it: the new items first, then the old ones given back,
    // each to the panel that made them.
    far::PluginPanelItem* revisions = nullptr;
    int revisionCount = 0;
    // Called directly because List gives back copies, while here the plugin's own items must stay
    // held during the change of view.
    ASSERT_EQ(host.Plugin().GetFindData(panel, &revisions, &revisionCount, 0), 1);
    ASSERT_EQ(SetDirectory(".."), 1);
    far::PluginPanelItem* listing = nullptr;
    int listingCount = 0;
    ASSERT_EQ(host.Plugin().GetFindData(panel, &listing, &listingCount, 0), 1);
    // By now the handle shows the working copy again, but these items were made by the history.
    // Freeing them must not disturb the newer listing, which is handed back last.
    host.Plugin().FreeFindData(panel, revisions, revisionCount);
    EXPECT_EQ(static_cast<std::size_t>(listingCount), entries.size());
    EXPECT_EQ(CurDir(), wc);
    EXPECT_EQ(NamesOf(List()), NamesOf(entries));
    host.Plugin().FreeFindData(panel, listing, listingCount);
}

}  // namespace
}  // namespace quibel::test
