// The repository panel through the exports, with real svn, on the fixture
// repository: listings, navigation, revisions, and the file manager's keys.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/file_tree.hpp"

#include "svn/login_dialog.hpp"
#include "tests/repository/repository_fixture.hpp"
#include "tests/support/svn_servers.hpp"

namespace quibel::test {
namespace {

// The one-line dialogs' items: the edit and the OK button.
constexpr int kLineEdit = 2;
constexpr int kLineOk = 3;

// Has to be called before the key that opens the dialog. The lambda holds its own copy of text
// because it runs later, when the dialog is shown. Two calls in a row answer two dialogs in that
// order, as the F7 test does for name and log message. snprintf keeps the text within Data and
// ends it with a zero.
void AnswerLine(TestHost& host, const std::string& text) {
    host.AnswerDialog(kLineOk, [text](std::span<far::FarDialogItem> items) {
        std::snprintf(items[kLineEdit].Data, sizeof items[kLineEdit].Data, "%s", text.c_str());
    });
}

// The target dialog of F5 and F6 taken as it is offered.
void AcceptLine(TestHost& host) { host.AnswerDialog(kLineOk); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Opens panels one after another, closing each before the next, since the fixture keeps a single
// handle in panel. The forms covered are a plain URL, a file's URL with a date, and ^/ inside and
// outside a working copy.
TEST_F(RepositoryTest, ListsAFolderAtHeadAndAtAnOldRevisionWithItsColumns) {
    MakeFixture();
    ASSERT_NE(Open(url + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    std::vector<HistoryItem> items = List();
    EXPECT_EQ(NamesOf(items), kTrunkNames);
    EXPECT_EQ(Title(), "SVN " + url + "/trunk@HEAD");
    EXPECT_EQ(CurDir(), url + "/trunk");
    EXPECT_TRUE(items[0].folder);
    // Folders come first, so index 0 is docs and index 1 is "a b.txt". Its first column is the
    // revision that last changed it, 2, although the listing is of HEAD, which is r4.
    const HistoryItem& changed = items[1];
    EXPECT_FALSE(changed.folder);
    EXPECT_EQ(changed.columns[0], "2");
    EXPECT_EQ(changed.columns[2], "");
    EXPECT_FALSE(changed.owner.empty());
    EXPECT_NE(changed.writeTime, 0u);

    // Shift+F2 asks for a revision and lists the same folder at it.
    AnswerLine(host, "1");
    EXPECT_EQ(Key(far::VK_F2, far::PKF_SHIFT), 1);
    items = List();
    // Five of the seven names in kTrunkNames: docs came with r2 and later.txt with r4, so neither
    // exists at r1.
    EXPECT_EQ(NamesOf(items),
              (std::vector<std::string>{"a b.txt", "at@sign.txt", "hash#.txt", "pct%.txt", "\xc3\xbcn\xc3\xaf.txt"}));
    EXPECT_EQ(Title(), "SVN " + url + "/trunk@1");
    EXPECT_EQ(items[0].columns[0], "1");

    // A revision that is none is refused and the listing stays.
    AnswerLine(host, "yesterday");
    Key(far::VK_F2, far::PKF_SHIFT);
    EXPECT_TRUE(Has(LastMessage(), "yesterday is no revision")) << LastMessage();
    // The title still says 1: refused input neither changes the revision nor falls back to HEAD.
    EXPECT_EQ(Title(), "SVN " + url + "/trunk@1");
    // A file URL opens its folder; {DATE} is a revision too.
    host.Plugin().ClosePlugin(panel);
    // svn resolves a date in the future to the newest revision, so readme.txt from r2 is there.
    // The title keeps the date as it was typed, and the folder is docs, the file's parent.
    ASSERT_NE(Open(url + "/trunk/docs/readme.txt@{2999-01-01}", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"readme.txt"}));
    EXPECT_EQ(Title(), "SVN " + url + "/trunk/docs@{2999-01-01}");
    // ^/PATH@REV: in the repository of the working copy in the active panel.
    host.Plugin().ClosePlugin(panel);
    ASSERT_NE(Open("^/trunk@1", work), far::INVALID_HANDLE_VALUE);
    EXPECT_EQ(Title(), "SVN " + url + "/trunk@1");
    // The same five files as at r1 above, which shows that the revision reached the listing and
    // not just the title.
    EXPECT_EQ(List().size(), 5u);
    // Outside a working copy ^/ has no repository: said, and nothing opens.
    host.Plugin().ClosePlugin(panel);
    EXPECT_EQ(Open("^/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Has(LastMessage(), "not in one")) << LastMessage();
    // Open has stored INVALID_HANDLE_VALUE in panel; null says that no panel is open.
    panel = nullptr;
}

TEST_F(RepositoryTest, NavigationKeepsTheRevisionAndDotsStopAtTheRoot) {
    MakeFixture();
    ASSERT_NE(Open(url + "@3", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    far::OpenPluginInfo info{};
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"branches", "tags", "trunk"}));
    host.Plugin().GetOpenPluginInfo(panel, &info);
    // This flag asks the file manager to add a ".." entry. The root has nothing above it, so the
    // flag must be off here and on again one level down.
    EXPECT_EQ(info.Flags & far::OPIF_ADDDOTS, 0u);
    const int runs = SvnRuns();
    ASSERT_EQ(SetDirectory("trunk"), 1);
    EXPECT_EQ(Title(), "SVN " + url + "/trunk@3");
    // At r3 trunk has no later.txt yet.
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"docs", "a b.txt", "at@sign.txt", "hash#.txt", "pct%.txt",
                                                         "\xc3\xbcn\xc3\xaf.txt"}));
    host.Plugin().GetOpenPluginInfo(panel, &info);
    EXPECT_NE(info.Flags & far::OPIF_ADDDOTS, 0u);
    ASSERT_EQ(SetDirectory("docs"), 1);
    EXPECT_EQ(NamesOf(List()), (std::vector<std::string>{"readme.txt"}));
    ASSERT_EQ(SetDirectory(".."), 1);
    ASSERT_EQ(SetDirectory(".."), 1);
    EXPECT_EQ(CurDir(), url);
    // The two calls before went from docs to trunk and from trunk to the root. A third has nowhere
    // to go: it answers 0 and the folder stays, just as it does for a name that does not exist.
    EXPECT_EQ(SetDirectory(".."), 0);
    EXPECT_EQ(CurDir(), url);
    EXPECT_EQ(SetDirectory("no such"), 0);
    EXPECT_EQ(CurDir(), url);
    // A numbered revision's listings are kept: going in again asks svn nothing.
    const int before = SvnRuns();
    ASSERT_EQ(SetDirectory("trunk"), 1);
    ASSERT_EQ(SetDirectory(".."), 1);
    EXPECT_EQ(SvnRuns(), before);
    // Gives the check above its weight: the counter did rise while the folders were first visited,
    // so its standing still afterwards means that the listings were reused.
    EXPECT_GT(before, runs);
}

TEST_F(RepositoryTest, HeadIsReadAgainOnCtrlR) {
    MakeFixture();
    ASSERT_NE(Open(url + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List();
    sandbox.Svn({"mkdir", "-m", "more", url + "/trunk/more"});
    // The folder was made by svn directly, without the panel's knowledge. The old names show that
    // a HEAD listing is kept as well, until a reread is asked for.
    EXPECT_EQ(NamesOf(List()), kTrunkNames);
    // Zero leaves the key to the file manager, which does its own reread. The plugin's part is to
    // drop what it kept, so that the next List asks svn again and finds "more" right after docs.
    EXPECT_EQ(Key('R', far::PKF_CONTROL), 0);
    EXPECT_EQ(List().front().name, "docs");
    EXPECT_EQ(List()[1].name, "more");
}

TEST_F(RepositoryTest, F3ShowsWhatSvnCatWritesTitledWithTheUrlAndRevision) {
    MakeFixture();
    ASSERT_NE(Open(url + "/trunk@2", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    // Each name tests how the URL is built: a blank and non-ASCII letters need escaping, '@' could
    // be taken for the start of a revision, and '#' and '%' have meanings of their own in a URL.
    for (const char* name : {"a b.txt", "at@sign.txt", "hash#.txt", "pct%.txt", "\xc3\xbcn\xc3\xaf.txt"}) {
        List(name);
        ASSERT_EQ(Key(far::VK_F3), 1) << name;
        ASSERT_FALSE(host.viewers.empty());
        const ViewerCall& viewer = host.viewers.back();
        const std::string expected = sandbox.Svn({"cat", url + "/trunk/" + name + "@2"}).out;
        EXPECT_EQ(viewer.content, expected) << name;
        ASSERT_TRUE(viewer.title);
        // Only the folder part is compared, because the title may show the name escaped, as
        // "hash%23.txt" in the F4 test.
        EXPECT_TRUE(Has(*viewer.title, "/trunk/")) << *viewer.title;
        EXPECT_EQ(viewer.title->substr(viewer.title->size() - 2), "@2");
    }
    EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{});
}

TEST_F(RepositoryTest, F5ExportsFilesAndFoldersIntoAFilePanelAndAsksBeforeOverwriting) {
    MakeFixture();
    const std::string target = sandbox.Root() + "/out";
    ASSERT_TRUE(platform::MakeFolders(target));
    ASSERT_NE(Open(url + "/trunk@2", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List();
    Select({"a b.txt", "docs"});
    host.anotherPanel = PanelState::OfFolder(target);
    AcceptLine(host);
    ASSERT_EQ(Key(far::VK_F5), 1);
    EXPECT_EQ(ReadFile(target + "/a b.txt"), "one\ntwo\n");
    EXPECT_EQ(ReadFile(target + "/docs/readme.txt"), "read me\n");
    EXPECT_EQ(FolderNames(target + "/docs"), std::vector<std::string>{"readme.txt"});  // no .svn

    // Again, in the panel's order: skip the folder, overwrite the file.
    WriteFile(target + "/a b.txt", "mine\n");
    // Both targets now hold "mine", so their contents tell afterwards which one was replaced.
    WriteFile(target + "/docs/readme.txt", "mine\n");
    AcceptLine(host);
    // Two items already exist, so two questions come. The first is about docs, because folders
    // lead the listing, although Select named the file first; swapped answers would overwrite the
    // wrong one.
    host.AnswerMessage(1);
    host.AnswerMessage(0);
    ASSERT_EQ(Key(far::VK_F5), 1);
    EXPECT_EQ(ReadFile(target + "/a b.txt"), "one\ntwo\n");
    EXPECT_EQ(ReadFile(target + "/docs/readme.txt"), "mine\n");
    EXPECT_TRUE(Has(host.messages.back().items.at(1), target + "/a b.txt"));
}

TEST_F(RepositoryTest, MakeFolderDeleteBranchAndMoveLandInTheRepository) {
    MakeFixture();
    ASSERT_NE(Open(url + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List();
    // F7: the name, then the log message.
    AnswerLine(host, "new dir");
    AnswerLine(host, "made it");
    ASSERT_EQ(Key(far::VK_F7), 1);
    std::string log = NewestLog();
    EXPECT_TRUE(Has(log, "A /trunk/new dir")) << log;
    EXPECT_TRUE(Has(log, "made it")) << log;
    // The panel has read HEAD again after its own commit, without Ctrl+R. Folders lead, so "new
    // dir" follows docs at index 1.
    EXPECT_EQ(List().at(1).name, "new dir");

    // F8 names what it deletes, then asks for the message.
    List("pct%.txt");
    host.AnswerMessage(0);
    AnswerLine(host, "gone");
    ASSERT_EQ(Key(far::VK_F8), 1);
    // Index 0 is the first message box of the whole test, so this also shows that making the
    // folder before brought up none.
    EXPECT_TRUE(Has(host.messages.at(0).items.at(1), "pct%.txt")) << host.messages.at(0).items.at(1);
    log = NewestLog();
    EXPECT_TRUE(Has(log, "D /trunk/pct%.txt")) << log;

    // F5 to a typed URL: a tag of trunk, the confirmation naming source,
    // revision and target, the message from the editor.
    ASSERT_EQ(SetDirectory(".."), 1);
    List("trunk");
    AnswerLine(host, "^/tags/t1");
    host.AnswerMessage(0);
    host.EditorTypeFirstLineAndSave("tag it");
    ASSERT_EQ(Key(far::VK_F5), 1);
    const std::string question = host.messages.back().items.at(1);
    // The question has to show the full URL, not the "^/tags/t1" that was typed, so that the user
    // confirms the real target.
    EXPECT_TRUE(Has(question, "trunk") && Has(question, "HEAD") && Has(question, url + "/tags/t1")) << question;
    log = NewestLog();
    EXPECT_TRUE(Has(log, "A /tags/t1 (from /trunk:")) << log;
    EXPECT_TRUE(Has(log, "tag it")) << log;

    // F6 with another repository panel opposite: branches/b1 moved into tags.
    ASSERT_EQ(SetDirectory("branches"), 1);
    List("b1");
    PanelState opposite;
    opposite.plugin = true;
    // A repository panel gives its URL as its folder. AcceptLine types nothing, so the target
    // under tags can only come from what the dialog offers on the strength of this.
    opposite.curDir = url + "/tags";
    host.anotherPanel = opposite;
    AcceptLine(host);
    host.AnswerMessage(0);
    host.EditorTypeFirstLineAndSave("moved");
    ASSERT_EQ(Key(far::VK_F6), 1);
    log = NewestLog();
    // Subversion records a move as a copy with history plus a deletion, hence two lines to look
    // for in one revision.
    EXPECT_TRUE(Has(log, "A /tags/b1 (from /branches/b1:")) << log;
    EXPECT_TRUE(Has(log, "D /branches/b1")) << log;
    EXPECT_EQ(NamesOf(List()), std::vector<std::string>{".keep"});

    // Leaving the editor without a message commits nothing.
    const std::string newest = NewestLog();
    ASSERT_EQ(SetDirectory(".."), 1);
    List("trunk");
    AnswerLine(host, "^/tags/t2");
    host.AnswerMessage(0);
    host.EditorLeaveUnsaved();
    Key(far::VK_F5);
    // The log text holds the revision number, so equal texts mean that no commit of any kind took
    // place.
    EXPECT_EQ(NewestLog(), newest);
}

TEST_F(RepositoryTest, ImportsTheOtherPanelsItemsAndCopiesIntoAWorkingCopyWithHistory) {
    MakeFixture();
    const std::string source = sandbox.Root() + "/source";
    WriteFile(source + "/imp.txt", "imported\n");
    ASSERT_NE(Open(url + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List();
    host.anotherPanel = PanelState::OfFolder(source);
    host.anotherPanel->CursorOn("imp.txt");
    // The text has to match the menu entry exactly, '&' included.
    host.ChooseMenuText("Impor&t the other panel's items here");
    host.AnswerMessage(0);
    host.EditorTypeFirstLineAndSave("import it");
    ASSERT_EQ(Key(far::VK_F2), 1);
    std::string log = NewestLog();
    EXPECT_TRUE(Has(log, "A /trunk/imp.txt")) << log;
    EXPECT_EQ(sandbox.Svn({"cat", url + "/trunk/imp.txt"}).out, "imported\n");
    EXPECT_EQ(List().at(4).name, "imp.txt");

    // F5 with a working copy opposite: svn copy, history kept.
    ASSERT_EQ(SetDirectory(".."), 1);
    ASSERT_EQ(SetDirectory("branches"), 1);
    List("b1");
    host.anotherPanel = PanelState::OfFolder(work);
    AcceptLine(host);
    host.AnswerMessage(0);
    // No editor answer is queued here: a copy into a working copy is only scheduled there, so
    // there is no commit and no log message to ask for.
    ASSERT_EQ(Key(far::VK_F5), 1);
    const std::string status = sandbox.Svn({"status", work}).out;
    // The plus in the fourth column marks an addition with history; a plain copy that was then
    // added would lack it.
    EXPECT_TRUE(Has(status, "A  +    " + work + "/b1")) << status;
}

TEST_F(RepositoryTest, SwitchesAndComparesTheWorkingCopyOpposite) {
    MakeFixture();
    ASSERT_NE(Open(url + "/branches/b1", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List("a b.txt");
    WriteFile(work + "/a b.txt", "changed here\n");
    host.anotherPanel = PanelState::OfFolder(work);
    host.ChooseMenuText("&Compare with the working copy");
    ASSERT_EQ(Key(far::VK_F2), 1);
    ASSERT_FALSE(host.viewers.empty());
    // The comparison runs from the repository to the working copy: the local line appears with a
    // plus, and "two", which b1 took over from trunk at r3, with a minus.
    EXPECT_TRUE(Has(host.viewers.back().content, "+changed here")) << host.viewers.back().content;
    EXPECT_TRUE(Has(host.viewers.back().content, "-two")) << host.viewers.back().content;

    // Undoes the local edit, so that the switch starts from an unmodified working copy.
    sandbox.Svn({"revert", work + "/a b.txt"});
    host.ChooseMenuText("&Switch the working copy opposite to this URL");
    host.AnswerMessage(0);
    ASSERT_EQ(Key(far::VK_F2), 1);
    const std::string info = sandbox.Svn({"info", "--show-item", "url", work}).out;
    EXPECT_EQ(info, url + "/branches/b1\n");
}

TEST_F(RepositoryTest, AServerThatNeverAnswersIsBrokenOffAndThePanelStays) {
    MakeFixture();
    ASSERT_NE(Open(url + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List();
    SilentListener listener;
    setenv("QUIBEL_BREAK_GRACE_MS", "500", 1);
    // Has to be set up before SetDirectory, which returns only when its svn run has ended. The
    // second attempt below needs its own pair of breaks.
    host.BreakRunningDialogTwice(std::chrono::milliseconds(300), std::chrono::milliseconds(800));
    host.AnswerMessage(1);
    const std::string silent = "svn://127.0.0.1:" + std::to_string(listener.Port()) + "/repo";
    // SetDirectory takes a whole URL as well as a folder name. Zero means that the panel stays
    // where it was, which the title and names at the end confirm.
    EXPECT_EQ(SetDirectory(silent.c_str()), 0);
    // Opening one there fails with a message and opens nothing.
    host.BreakRunningDialogTwice(std::chrono::milliseconds(300), std::chrono::milliseconds(800));
    host.AnswerMessage(1);
    // Calls the export directly, since Open would replace panel with the invalid handle and the
    // last two checks need the first panel.
    const far::HANDLE other =
        host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>(silent.c_str()));
    EXPECT_EQ(other, far::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(host.messages.empty());
    EXPECT_EQ(Title(), "SVN " + url + "/trunk@HEAD");
    EXPECT_EQ(NamesOf(List()), kTrunkNames);
}

TEST_F(RepositoryTest, TheOperationsMenuOpensTheRepositoryOppositeAndCopiesToAUrl) {
    MakeFixture();
    // "Repository browser": Tab, svn:URL on the command line, Enter.
    host.SetActivePanel(PanelState::OfFolder(work));
    host.ChooseMenuText("Repository browser (&Z)");
    // The menu entry opens no panel by itself. It answers with the invalid handle and posts keys,
    // which are compared here as one typed text.
    EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.postedKeys.size(), 1u);
    std::string typed;
    for (far::DWORD key : host.postedKeys[0]) typed += static_cast<char>(key);
    EXPECT_EQ(typed, "\tsvn:" + url + "/trunk\r");

    // Copy to ^/PATH: svn copy PATH URL, the message from the editor (svn
    // could start no editor of its own here).
    host.SetActivePanel(PanelState::OfFolder(work).CursorOn("docs"));
    host.ChooseMenuText("Cop&y...");
    // This dialog has its OK button at item 4, not 3 as in the one-line dialogs, so AnswerLine
    // does not fit.
    host.AnswerDialog(4, [](std::span<far::FarDialogItem> items) {
        std::snprintf(items[2].Data, sizeof items[2].Data, "^/tags/docs-1");
    });
    host.EditorTypeFirstLineAndSave("docs tagged");
    host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0);
    std::string log = NewestLog();
    EXPECT_TRUE(Has(log, "A /tags/docs-1 (from /trunk/docs:")) << log;
    EXPECT_TRUE(Has(log, "docs tagged")) << log;

    // Move to a URL moves the item's URL in the repository.
    host.SetActivePanel(PanelState::OfFolder(work).CursorOn("later.txt"));
    host.ChooseMenuText("Mo&ve or rename...");
    host.AnswerDialog(4, [this](std::span<far::FarDialogItem> items) {
        // A full URL this time, where the copy above used the ^/ form; both have to be taken as a
        // target in the repository.
        std::snprintf(items[2].Data, sizeof items[2].Data, "%s", (url + "/tags/later.txt").c_str());
    });
    host.EditorTypeFirstLineAndSave("moved away");
    host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0);
    log = NewestLog();
    EXPECT_TRUE(Has(log, "D /trunk/later.txt")) << log;
    EXPECT_TRUE(Has(log, "A /tags/later.txt (from /trunk/later.txt:")) << log;
}

TEST_F(RepositoryTest, F4EditsAFileAtHeadAndCommitsItThroughATemporaryWorkingCopy) {
    MakeFixture();
    ASSERT_NE(Open(url + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    List("hash#.txt");
    // The answers are used in the order the editors open: the first line goes into the file, the
    // second into the log message. The third editor only shows svn's answer.
    host.EditorTypeFirstLineAndSave("edited at the top");
    host.EditorTypeFirstLineAndSave("an edit from the panel");
    ASSERT_EQ(Key(far::VK_F4), 1);
    // The file, the log message, then svn's answer.
    ASSERT_EQ(host.editors.size(), 3u);
    EXPECT_EQ(host.editors[0].content, "hash\n");
    // The fixture ends at r4, so this commit is r5.
    EXPECT_TRUE(Has(host.editors[2].content, "Committed revision 5")) << host.editors[2].content;
    // The '#' is written as %23, since a bare one would begin a fragment in a URL.
    EXPECT_EQ(host.editors[0].title.value_or(""), url + "/trunk/hash%23.txt@HEAD");
    const std::string log = NewestLog();
    EXPECT_TRUE(Has(log, "M /trunk/hash#.txt")) << log;
    EXPECT_TRUE(Has(log, "an edit from the panel")) << log;
    EXPECT_TRUE(Has(sandbox.Svn({"cat", url + "/trunk/hash%23.txt"}).out, "edited at the top"));
    // The panel shows the new revision; the temporary working copy is gone.
    EXPECT_EQ(List("hash#.txt")[3].columns[0], "5");
    EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{});

    // Left unsaved: nothing is committed.
    const std::string before = NewestLog();
    // One answer is enough: leaving the file unsaved ends the matter before a log message is asked
    // for. The temporary working copy has to go on this path too.
    host.EditorLeaveUnsaved();
    Key(far::VK_F4);
    EXPECT_EQ(NewestLog(), before);
    EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{});
}

TEST_F(RepositoryTest, TheMenuShowsInfoPropertiesAndBlameChecksOutAndMerges) {
    MakeFixture();
    sandbox.Svn({"propset", "colour", "blue", work + "/a b.txt"});
    // Committed as r5, because the panel reads the repository and would not see a property set
    // only in the working copy.
    sandbox.Svn({"commit", "-m", "colour", work});
    ASSERT_NE(Open(url + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    const std::string out = sandbox.Root() + "/out";
    ASSERT_TRUE(platform::MakeFolders(out));
    host.anotherPanel = PanelState::OfFolder(out);
    const struct {
        const char* entry;
        const char* shown;
    } views[] = {{"&Info", "Node Kind: file"}, {"&Properties", "colour"}, {"&Blame", "two"}};
    for (const auto& view : views) {
        List("a b.txt");
        host.ChooseMenuText(view.entry);
        ASSERT_EQ(Key(far::VK_F2), 1) << view.entry;
        ASSERT_FALSE(host.viewers.empty());
        EXPECT_TRUE(Has(host.viewers.back().content, view.shown)) << view.entry << host.viewers.back().content;
        // Emptied after each round, so that a later entry cannot pass on the viewer an earlier one
        // opened.
        host.viewers.clear();
    }
    // Check out here: the cursor's folder into the other panel's folder.
    List("docs");
    host.ChooseMenuText("Check &out here (into the other panel's folder)");
    host.AnswerMessage(0);
    ASSERT_EQ(Key(far::VK_F2), 1);
    EXPECT_EQ(ReadFile(out + "/docs/readme.txt"), "read me\n");
    // The .svn folder tells a checkout from an export, which would leave the same readme.txt
    // without it.
    EXPECT_TRUE(platform::IsDirectory(out + "/docs/.svn"));

    // Merge: the dry run shown, then the merge into the working copy opposite.
    sandbox.Svn({"switch", url + "/branches/b1", work});
    // Goes up to the root so that the cursor can stand on trunk itself, the URL to be merged.
    ASSERT_EQ(SetDirectory(".."), 1);
    List("trunk");
    host.anotherPanel = PanelState::OfFolder(work);
    host.ChooseMenuText("&Merge this URL into the working copy opposite");
    host.AnswerMessage(0);
    ASSERT_EQ(Key(far::VK_F2), 1);
    ASSERT_FALSE(host.viewers.empty());
    // b1 was copied from trunk at r3 and later.txt came with r4, so the merge has to bring that
    // file in.
    EXPECT_TRUE(Has(host.viewers.back().content, "later.txt")) << host.viewers.back().content;
    const std::string status = sandbox.Svn({"status", work}).out;
    EXPECT_TRUE(Has(status, "A  +    " + work + "/later.txt")) << status;
}

TEST_F(RepositoryTest, TheMenuOffersWhatFitsTheCursorAndTheOtherPanelEachEntryWithAHotkeyOfItsOwn) {
    MakeFixture();
    ASSERT_NE(Open(url + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE);
    // The counts follow from the cursor and the other panel: a folder loses only Blame, 10 - 1 =
    // 9, while a missing opposite panel takes away five, 10 - 5 = 5. A new menu entry changes
    // these numbers.
    const struct {
        const char* cursor;
        bool workingCopyOpposite;
        std::size_t entries;
    } cases[] = {
        {"a b.txt", true, 10},  // everything
        {"docs", true, 9},      // no blame on a folder
        {"a b.txt", false, 5},  // nothing that needs a folder or a working copy opposite
    };
    for (const auto& c : cases) {
        List(c.cursor);
        if (c.workingCopyOpposite) host.anotherPanel = PanelState::OfFolder(work);
        else host.anotherPanel.reset();
        // Closes the menu without a choice, so that only its entries are recorded and no operation
        // starts.
        host.EscapeMenu();
        ASSERT_EQ(Key(far::VK_F2), 1);
        const std::vector<std::string> texts = host.menus.back().Texts();
        EXPECT_EQ(texts.size(), c.entries) << c.cursor;
        std::set<char> hotkeys;
        for (const std::string& text : texts) {
            const std::size_t amp = text.find('&');
            ASSERT_NE(amp, std::string::npos) << text;
            // insert reports false for a letter already taken. Lower case makes "&M" and "&m"
            // clash; "Impor&t" counts as 't' and "Check &out" as 'o'. The set is new for each
            // case, as only entries shown together can collide.
            EXPECT_TRUE(hotkeys.insert(static_cast<char>(std::tolower(text[amp + 1]))).second) << text;
        }
    }
}

// The log-in dialog's items.
constexpr int kUserName = login_dialog::kUserName;
// Taken from the dialog's own numbering, so a new order there needs no change here, unlike
// kLineEdit and kLineOk, which are plain numbers.
constexpr int kPassword = login_dialog::kPassword;
constexpr int kSave = login_dialog::kSave;
constexpr int kLoginOk = login_dialog::kOk;

void AnswerLogin(TestHost& host) {
    host.AnswerDialog(kLoginOk, [](std::span<far::FarDialogItem> items) {
        std::snprintf(items[kUserName].Data, sizeof items[kUserName].Data, "ann");
        std::snprintf(items[kPassword].Data, sizeof items[kPassword].Data, "pw-1");
        // With saving switched off, the next svn run has to ask again, which is why both tests
        // below queue two log-ins for one opening.
        items[kSave].Selected = 0;
    });
}

TEST_F(RepositoryTest, ListsOverSvnserveWithALogIn) {
    MakeFixture();
    // Serves the sandbox's root folder, so the repository that MakeFixture created as "repo" is
    // reached under that name.
    SvnServe serve(sandbox.Root(), {{"ann", "pw-1"}});
    // Nothing is stored: svn info and svn list each log in.
    AnswerLogin(host);
    AnswerLogin(host);
    ASSERT_NE(Open(serve.Url("repo") + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE) << LastMessage();
    EXPECT_EQ(NamesOf(List()), kTrunkNames);
    EXPECT_EQ(Title(), "SVN " + serve.Url("repo") + "/trunk@HEAD");
    // The user's name in the server's log shows that the listing came through the log-in and not
    // through anonymous access.
    EXPECT_TRUE(Has(serve.Log(), "ann")) << serve.Log();
}

TEST_F(RepositoryTest, ListsOverHttps) {
    MakeFixture();
    HttpsSvnServer https(sandbox.Root(), {{"ann", "pw-1"}});
    // The certificate is for another host: accepted once, each run.
    for (int run = 0; run < 2; ++run) {
        // Each run meets both questions, the certificate and the log-in, because accepting once
        // stores nothing for the next run.
        host.AnswerMessage(1);  // accept once
        AnswerLogin(host);
    }
    ASSERT_NE(Open(https.Url("repo") + "/trunk", sandbox.Root()), far::INVALID_HANDLE_VALUE) << LastMessage();
    EXPECT_EQ(NamesOf(List()), kTrunkNames);
}

}  // namespace
}  // namespace quibel::test
