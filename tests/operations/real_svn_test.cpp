// Operations carried out by real svn: awkward names reach it as the user's
// files, Add finds every new file, and the external diff is svn's to run.
#include <algorithm>

#include "platform/files.hpp"
#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

// A blank, a leading '-' that svn would take for an option, an '@' that it
// would take for a peg revision, quotes, and UTF-8 bytes.
const std::vector<std::string> kAwkwardNames = {
    "my file.txt", "--force", "-r", "a@b.txt", "it's \"quoted\".txt", "\xC3\xA9t\xC3\xA9.txt",
};

// Each file's content is made from its own name, so "a.c" holds "content of a.c\n" and no two
// files of a test are alike.
std::vector<std::pair<std::string, std::string>> FilesNamed(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names) files.emplace_back(name, "content of " + name + "\n");
    return files;
}

// Looks for the line svn status prints for an entry whose text state is the letter and whose other
// columns are blank: the letter, seven blanks, the name. The closing newline keeps "a.c" from
// matching "a.cpp". An entry with a mark in a further column, such as a property change or a lock,
// does not match, so a passing check also says that those columns are empty.
bool StatusShows(const std::string& status, char letter, const std::string& name) {
    return status.find(std::string(1, letter) + "       " + name + "\n") != std::string::npos;
}

TEST_F(OperationsTest, RemoveDeletesExactlyTheSelectedAwkwardNames) {
    auto files = FilesNamed(kAwkwardNames);
    files.emplace_back("keep.txt", "kept\n");
    MakeWorkingCopy(files);
    // A forced delete would take this modified file too.
    WriteFile(wc + "/keep.txt", "modified\n");
    PanelState panel = PanelState::OfFolder(wc).CursorOn("keep.txt");
    for (const std::string& name : kAwkwardNames)
        panel.items[static_cast<std::size_t>(panel.IndexOf(name))].selected = true;
    ShowPanel(panel);
    host.ChooseMenuText("&Remove");
    host.AnswerMessage(kConfirmOk);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);

    // A failure of svn would bring up a second box, so the count of one stands for success as
    // well. It is an ASSERT because the status checks below mean little after a failed run.
    ASSERT_EQ(host.messages.size(), 1u) << "only the confirmation; svn succeeded";
    const std::string status = SvnStatus(wc);
    for (const std::string& name : kAwkwardNames) {
        EXPECT_TRUE(StatusShows(status, 'D', name)) << name << "\n" << status;
        // svn remove both schedules the deletion and takes the file off the disk, so the two
        // effects are checked apart.
        EXPECT_FALSE(platform::PathExists(wc + "/" + name)) << name;
    }
    EXPECT_TRUE(StatusShows(status, 'M', "keep.txt")) << status;
    EXPECT_EQ(ReadFile(wc + "/keep.txt"), "modified\n");
}

// One working copy serves all the names, since a log changes nothing in it. Under the cursor and
// with nothing selected, the single item is named in the question instead of being counted.
TEST_F(OperationsTest, LogOfEachAwkwardNameUnderTheCursor) {
    MakeWorkingCopy(FilesNamed(kAwkwardNames));
    for (const std::string& name : kAwkwardNames) {
        SCOPED_TRACE(name);
        // The recorded editors and boxes pile up over runs. Without clearing them, the counts of
        // one below would fail at the second name.
        host.editors.clear();
        host.messages.clear();
        ShowPanel(PanelState::OfFolder(wc).CursorOn(name));
        host.ChooseMenuText("&Log");
        host.AnswerMessage(kConfirmOk);
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        ASSERT_EQ(host.messages.size(), 1u) << "svn log failed";
        EXPECT_EQ(host.messages[0].items.at(0), "Subversion\nShow log for " + name + "?\n");
        ASSERT_EQ(host.editors.size(), 1u);
        // The log has to hold the message of the commit that brought the files in. An awkward name
        // misread as an option or a peg revision would not lead to it.
        EXPECT_NE(host.editors[0].content.find("initial import"), std::string::npos) << host.editors[0].content;
        EXPECT_EQ(host.editors[0].title, "SVN log");
    }
}

// With a selection present, the item under the cursor is not part of the operation. The question
// counts three items and lists them, and d.c must be absent from it.
TEST_F(OperationsTest, ThreeSelectedWithTheCursorOnAFourthRemovesThree) {
    MakeWorkingCopy(FilesNamed({"a.c", "b.c", "c.c", "d.c"}));
    ShowPanel(PanelState::OfFolder(wc).Select({"a.c", "b.c", "c.c"}).CursorOn("d.c"));
    host.ChooseMenuText("&Remove");
    host.AnswerMessage(kConfirmOk);
    OpenFromPluginsMenu();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(0), "Subversion\nRemove 3 items?\na.c\nb.c\nc.c\n");
    const std::string status = SvnStatus(wc);
    for (const char* name : {"a.c", "b.c", "c.c"}) EXPECT_TRUE(StatusShows(status, 'D', name)) << status;
    EXPECT_TRUE(platform::PathExists(wc + "/d.c"));
    // An unchanged versioned file has no line in svn status, so the bare name must not turn up at
    // all, whatever the letter.
    EXPECT_EQ(status.find("d.c"), std::string::npos) << status;
}

// svn status decides what the whole folder's Add passes: the unversioned
// entries, each by name; neither versioned nor ignored ones, so svn has
// nothing to warn about.
TEST_F(OperationsTest, AddOfTheWholeFolderAddsExactlyTheUnversionedEntriesThatAreNotIgnored) {
    MakeWorkingCopy({{"old.c", "o\n"}});
    // Setting the property also modifies the folder itself, but that shows in the second column of
    // the status and so does not disturb the checks by letter and name. The value holds one
    // pattern a line: "*.log" covers x.log, "build" covers the folder of that name.
    sandbox.Svn({"propset", "-q", "svn:ignore", "*.log\nbuild", "."}, wc);
    WriteFile(wc + "/old.c", "changed\n");
    // Six entries of the folder, which is where "Add 6 items?" comes from: newdir counts once, and
    // the file inside it is not counted.
    const std::vector<std::string> added = {"new one.c", "-n.c", "n@2.c", "\xC3\xA9.c", ".hidden", "newdir"};
    // newdir is left out here because it is a folder. It comes into being with inner.c, which is
    // written into it next.
    for (const std::string& name : added)
        if (name != "newdir") WriteFile(wc + "/" + name, "n\n");
    WriteFile(wc + "/newdir/inner.c", "i\n");
    WriteFile(wc + "/x.log", "ignored\n");
    WriteFile(wc + "/build/out.o", "ignored\n");
    ShowFolder(wc);

    host.ChooseMenuText("&Add");
    host.AnswerDialog(kAddOk);
    host.AnswerMessage(kConfirmOk);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    // The names are shown first, then added; nothing else is said.
    ASSERT_EQ(host.messages.size(), 1u) << "svn add failed or warned";
    const std::string shown = host.messages[0].items.at(0);
    // rfind with position 0 can match at the start of the text alone, so this is a test for a
    // prefix.
    EXPECT_EQ(shown.rfind("Subversion\nAdd 6 items?\n", 0), 0u) << shown;
    // The newlines on both sides make it a match of a whole line. Without them "-n.c" or another
    // short name could be found inside a longer one.
    for (const std::string& name : added) EXPECT_NE(shown.find("\n" + name + "\n"), std::string::npos) << shown;

    const std::string status = SvnStatus(wc);
    for (const std::string& name : added) EXPECT_TRUE(StatusShows(status, 'A', name)) << name << "\n" << status;
    // svn add goes down into a folder it is given, so inner.c is added although the question never
    // named it.
    EXPECT_TRUE(StatusShows(status, 'A', "newdir/inner.c")) << status;
    EXPECT_TRUE(StatusShows(status, 'M', "old.c")) << status;
    // A plain svn status leaves ignored entries out, so --no-ignore is needed to see that they are
    // still there and still unversioned. The folder build is reported as one entry, without out.o.
    const std::string ignored = sandbox.Svn({"status", "--no-ignore"}, wc).out;
    EXPECT_TRUE(StatusShows(ignored, 'I', "x.log")) << ignored;
    EXPECT_TRUE(StatusShows(ignored, 'I', "build")) << ignored;
}

// A folder holding names svn cannot read (not UTF-8, a control character):
// Mark, Commit, Revert, Resolved and the whole folder's Add ask svn by name
// around them; such a name is never sent, and nothing fails.
TEST_F(OperationsTest, NamesSvnCannotReadBreakNoOperationOfTheFolder) {
    MakeWorkingCopy({{"a.c", "a\n"}, {"b.c", "b\n"}});
    WriteFile(wc + "/a.c", "changed\n");
    WriteFile(wc + "/new.c", "n\n");
    // The first name has the single byte E9, which is not valid UTF-8 before a '.'. The second is
    // valid UTF-8 but holds the Esc control character.
    for (const char* odd : {"caf\xE9.txt", "esc\x1B[1m.txt"}) WriteFile(wc + "/" + odd, "odd\n");
    // One run from the plugins menu: the entries to choose, a function that queues the replies
    // before the run, and one that looks at the results after it.
    struct Case {
        const char* name;
        std::vector<const char*> menu;
        std::function<void()> answer;
        std::function<void()> check;
    };
    // The order matters, because the cases share one working copy. Mark and the cancelled Revert
    // leave a.c modified, Add then puts new.c under version control, and Commit at the end expects
    // both a.c and new.c in its list. The functions capture by reference, which holds as the list
    // does not outlive the test.
    const std::vector<Case> cases = {
        {"Mark modified",
         {"Mar&k >", "&Modified"},
         [] {},
         [&] {
             // Mark reports through the selection alone, so the panel is read back. The
             // unversioned new.c and the two odd names must stay unselected.
             std::vector<std::string> selected;
             for (const PanelItemSpec& item : host.ActivePanel().items)
                 if (item.selected) selected.push_back(item.name);
             EXPECT_EQ(selected, std::vector<std::string>{"a.c"});
         }},
        {"Revert's list",
         {"Rever&t"},
         [&] { host.AnswerMessage(kConfirmCancel); },
         [&] {
             // An ASSERT that fails in one of these functions leaves that function only; the loop
             // still goes on to the next case.
             ASSERT_EQ(host.messages.size(), 1u);
             EXPECT_EQ(host.messages[0].items.at(0),
                       "Revert\nRevert all 1 change(s) in the whole folder wc?\nmodified    a.c\n");
         }},
        {"Resolved",
         {"R&esolved"},
         [] {},
         [&] {
             ASSERT_EQ(host.messages.size(), 1u);
             EXPECT_EQ(host.messages[0].items.at(0), "Subversion\nNothing here is in conflict.");
         }},
        {"Add",
         {"&Add"},
         [&] {
             host.AnswerDialog(kAddOk);
             host.AnswerMessage(kConfirmOk);
         },
         [&] {
             ASSERT_EQ(host.messages.size(), 1u);
             EXPECT_EQ(host.messages[0].items.at(0), "Subversion\nAdd new.c?\n");
             // The status is asked for new.c by name, so the entries with odd names do not appear
             // in the answer and it can be compared whole.
             EXPECT_EQ(sandbox.Svn({"status", "new.c"}, wc).out, "A       new.c\n");
         }},
        {"Commit",
         {"&Commit"},
         [&] {
             host.EditorTypeFirstLineAndSave("beside odd names");
             host.AnswerMessage(kConfirmOk);
         },
         [&] {
             ASSERT_FALSE(host.editors.empty());
             // The editor opened for the message also holds the list of what will be committed,
             // new.c among it with the letter the Add before gave it.
             const std::string& list = host.editors[0].content;
             EXPECT_NE(list.find(":     M  a.c\n"), std::string::npos) << list;
             EXPECT_NE(list.find(":     A  new.c\n"), std::string::npos) << list;
             EXPECT_EQ(list.find("caf"), std::string::npos) << list;
             // Committed files are unmodified again and give no status line. Naming the two files
             // keeps the still unversioned odd ones out of the output.
             EXPECT_EQ(sandbox.Svn({"status", "a.c", "new.c"}, wc).out, "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        host.editors.clear();
        ShowFolder(wc);
        for (const char* entry : c.menu) host.ChooseMenuText(entry);
        c.answer();
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        c.check();
        // A warning box may come with the expected ones, so the flag is tested on each box and not
        // just on the first.
        for (const MessageCall& box : host.messages)
            EXPECT_EQ(box.flags & far::FMSG_WARNING, 0u) << ::testing::PrintToString(box.items);
        // An answer left over means that a question the case counted on was never put. It would
        // otherwise be taken by the next case.
        EXPECT_TRUE(host.dialogScript.empty() && host.messageScript.empty() && host.menuScript.empty());
    }
}

// Two ways to have nothing to add: the top folder holds a versioned and an ignored file, and
// "empty" is a new versioned folder without entries. Both must end with the same box before the
// options dialog comes up.
TEST_F(OperationsTest, AddWithNothingNewSaysSoAndRunsNoAdd) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    sandbox.Svn({"propset", "-q", "svn:ignore", "*.log", "."}, wc);
    WriteFile(wc + "/x.log", "ignored\n");
    sandbox.Svn({"mkdir", "-q", "empty"}, wc);
    // Taken after all the preparation, since the property and the new folder show in the status
    // themselves. The comparison at the end then covers just what the two runs did.
    const std::string before = SvnStatus(wc);
    for (const std::string& folder : {wc, wc + "/empty"}) {
        SCOPED_TRACE(folder);
        host.messages.clear();
        host.dialogs.clear();
        ShowFolder(folder);
        host.ChooseMenuText("&Add");
        OpenFromPluginsMenu();
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].items.at(0),
                  "Subversion\nNothing to add: every entry here is versioned or ignored.");
        EXPECT_TRUE(host.dialogs.empty()) << "the options are not asked for";
    }
    EXPECT_EQ(SvnStatus(wc), before);
}

// In a folder svn does not know yet, svn status reports the folder itself:
// it is added with what it holds.
// Twelve new names: the first ten are listed, then "..."; Cancel adds none.
TEST_F(OperationsTest, AddOfTheWholeFolderListsTenNamesThenAnEllipsis) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    // n10.c to n20.c are eleven files, and .env makes twelve. Two-digit numbers keep the order by
    // name the same as the order by number.
    for (int i = 10; i < 21; ++i) WriteFile(wc + "/n" + std::to_string(i) + ".c", "n\n");
    WriteFile(wc + "/.env", "SECRET=1\n");
    ShowFolder(wc);
    host.ChooseMenuText("&Add");
    host.AnswerDialog(kAddOk);
    host.AnswerMessage(1);  // Cancel
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_EQ(host.messages.size(), 1u);
    // The ten names shown are .env and n10.c to n18.c. n19.c and n20.c are what "..." stands for.
    std::string expected = "Subversion\nAdd 12 items?\n.env\n";
    for (int i = 10; i < 19; ++i) expected += "n" + std::to_string(i) + ".c\n";
    EXPECT_EQ(host.messages[0].items.at(0), expected + "...\n");
    EXPECT_TRUE(StatusShows(SvnStatus(wc), '?', ".env"));
}

// The panel shows the unversioned folder itself, so there is no list of entries to ask about: the
// question names the folder, and its file comes along with it.
TEST_F(OperationsTest, AddInAnUnversionedFolderAddsTheFolder) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    WriteFile(wc + "/fresh/f.c", "f\n");
    ShowFolder(wc + "/fresh");
    host.ChooseMenuText("&Add");
    host.AnswerDialog(kAddOk);
    host.AnswerMessage(kConfirmOk);
    OpenFromPluginsMenu();
    ASSERT_EQ(host.messages.size(), 1u) << "svn add failed";
    EXPECT_EQ(host.messages[0].items.at(0), "Subversion\nAdd the whole folder fresh?\n");
    const std::string status = SvnStatus(wc);
    EXPECT_TRUE(StatusShows(status, 'A', "fresh")) << status;
    EXPECT_TRUE(StatusShows(status, 'A', "fresh/f.c")) << status;
}

// The same file is compared twice. The first run leaves the dialog as it is offered and must show
// svn's own diff; the second switches the choice to the external program.
TEST_F(OperationsTest, DiffTheWayTheUserChose) {
    // The external diff is the helper child, which says who ran.
    sandbox.WriteSubversionConfig(std::string("[helpers]\ndiff-cmd = ") + QUIBEL_TEST_HELPER + "\n");
    // The child processes inherit this variable, which is how the text reaches the helper through
    // svn. The text then marks an editor as filled by the external diff.
    setenv("QBHELPER_SCRIPT", "say 'external diff ran\\n'", 1);
    MakeWorkingCopy({{"a.c", "one\n"}});
    WriteFile(wc + "/a.c", "two\n");
    ShowPanel(PanelState::OfFolder(wc).CursorOn("a.c"));

    host.ChooseMenuText("&Differences");
    host.AnswerDialog(kDiffOk);
    OpenFromPluginsMenu();
    ASSERT_EQ(host.dialogs.size(), 1u);
    // Flags of zero mean that nothing, such as a disabling flag, is set on the item, so the user
    // can choose it.
    EXPECT_EQ(host.dialogs[0].before[8].Flags, far::DWORD{0}) << "External diff is offered";
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("+two"), std::string::npos) << host.editors[0].content;
    EXPECT_EQ(host.editors[0].content.find("external diff ran"), std::string::npos);

    host.ChooseMenuText("&Differences");
    // The two items exclude each other, so the one has to be cleared when the other is set; the
    // script writes the fields directly, without a dialog to do it.
    host.AnswerDialog(kDiffOk, [](std::span<far::FarDialogItem> items) {
        items[7].Selected = 0;
        items[8].Selected = 1;
    });
    OpenFromPluginsMenu();
    // The editors are not cleared between the runs, so the second diff is found at index 1.
    ASSERT_EQ(host.editors.size(), 2u);
    EXPECT_NE(host.editors[1].content.find("external diff ran"), std::string::npos) << host.editors[1].content;
}

// Both files are modified and the cursor is on a.c, so a commit of the cursor's item or of the
// whole folder would show: a.c has to stay modified while b.c leaves the status.
TEST_F(OperationsTest, CommitIsGivenTheSelection) {
    MakeWorkingCopy(FilesNamed({"a.c", "b.c"}));
    WriteFile(wc + "/a.c", "changed a\n");
    WriteFile(wc + "/b.c", "changed b\n");
    ShowPanel(PanelState::OfFolder(wc).Select({"b.c"}).CursorOn("a.c"));
    host.ChooseMenuText("&Commit");
    host.EditorTypeFirstLineAndSave("only b\n");
    host.AnswerMessage(kConfirmOk);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    const std::string status = SvnStatus(wc);
    EXPECT_TRUE(StatusShows(status, 'M', "a.c")) << status;
    EXPECT_EQ(status.find("b.c"), std::string::npos) << status;
}

// The file is "one" in revision 1 and "two" after the second commit. Going back to 1 must restore
// "one", and blame must then show that older line, since it follows the working copy's revision.
TEST_F(OperationsTest, UpdateToARevisionAndBlameWithTheRealSvn) {
    MakeWorkingCopy({{"a.c", "one\n"}});
    WriteFile(wc + "/a.c", "two\n");
    sandbox.Svn({"commit", "-q", "-m", "second"}, wc);

    host.ChooseMenuText("&Update...");
    host.AnswerDialog(kUpdateOk, [](std::span<far::FarDialogItem> items) {
        // Item 3 is cleared and item 4 set so that the number typed into item 5 counts.
        items[3].Selected = 0;
        items[4].Selected = 1;
        std::snprintf(items[5].Data, sizeof items[5].Data, "1");
    });
    OpenFromPluginsMenu();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(ReadFile(wc + "/a.c"), "one\n");

    ShowPanel(PanelState::OfFolder(wc).CursorOn("a.c"));
    host.ChooseMenuText("Bla&me");
    OpenFromPluginsMenu();
    ASSERT_EQ(host.editors.size(), 2u);
    EXPECT_NE(host.editors[1].content.find("1"), std::string::npos);
    EXPECT_NE(host.editors[1].content.find("one"), std::string::npos) << host.editors[1].content;
}

}  // namespace
}  // namespace quibel::test

namespace quibel::test {
namespace {

// Each file changed in a commit of its own, so that each log is told apart.
void CommitEachChange(SvnSandbox& sandbox, const std::string& wc, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        WriteFile(wc + "/" + name, "changed " + name + "\n");
        const std::string operand = name.find('@') == std::string::npos ? name : name + "@";
        sandbox.Svn({"commit", "-q", "-m", "change of " + name, operand}, wc);
    }
    // A commit moves just the committed file to the new revision. The update brings the whole
    // working copy to the latest one.
    sandbox.Svn({"update", "-q"}, wc);
}

TEST_F(OperationsTest, LogOfSeveralItemsShowsEachItemsLogUnderItsName) {
    const std::vector<std::string> names = {"my file.txt", "a@b.txt", "\xC3\xA9t\xC3\xA9.txt"};
    MakeWorkingCopy(FilesNamed(names));
    CommitEachChange(sandbox, wc, names);
    PanelState panel = PanelState::OfFolder(wc);
    for (const std::string& name : names) panel.items[static_cast<std::size_t>(panel.IndexOf(name))].selected = true;
    ShowPanel(panel);
    host.ChooseMenuText("&Log");
    host.AnswerMessage(kConfirmOk);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);

    ASSERT_EQ(host.messages.size(), 1u) << "only the confirmation; every svn log succeeded";
    EXPECT_EQ(host.messages[0].items.at(0),
              "Subversion\nShow log for 3 items?\na@b.txt\nmy file.txt\n" + names[2] + "\n");
    ASSERT_EQ(host.editors.size(), 1u);
    const std::string& shown = host.editors[0].content;
    // In the panel's order, each part with its own change and the import.
    std::size_t from = 0;
    for (const std::string& name : {names[1], names[0], names[2]}) {
        // Each search begins after the heading found before it, so a heading out of order counts
        // as missing.
        const std::size_t heading = shown.find("====== " + name + " ======\n", from);
        ASSERT_NE(heading, std::string::npos) << name << "\n" << shown;
        // A part ends where the next heading starts. The search cannot stop at the end of the same
        // heading, because "======" is followed there by a newline and not by a blank. For the
        // last part next is npos, and substr then takes all that is left.
        const std::size_t next = shown.find("====== ", heading + 1);
        const std::string part = shown.substr(heading, next == std::string::npos ? next : next - heading);
        EXPECT_NE(part.find("change of " + name), std::string::npos) << part;
        EXPECT_NE(part.find("initial import"), std::string::npos) << part;
        // A log put under the wrong name, or one log covering all the items, would bring another
        // file's message into this part.
        for (const std::string& other : names)
            if (other != name) { EXPECT_EQ(part.find("change of " + other), std::string::npos) << part; }
        from = heading + 1;
    }
}

TEST_F(OperationsTest, ResolvedOnTheWholeFolderResolvesTheFolderTreeAndRemoveOfItIsRefused) {
    const std::string url = sandbox.CreateRepository("repo", {{"top.c", "base\n"}, {"sub/deep.c", "base\n"}});
    wc = sandbox.Checkout(url, "wc");
    // A second working copy commits other lines; this one then conflicts.
    const std::string other = sandbox.Checkout(url, "other");
    for (const std::string name : {"top.c", "sub/deep.c"}) {
        // Both copies change the same single line in different ways, so svn cannot merge them.
        WriteFile(other + "/" + name, "theirs\n");
        WriteFile(wc + "/" + name, "mine\n");
    }
    sandbox.Svn({"commit", "-q", "-m", "theirs"}, other);
    // With postpone, svn records the conflicts and leaves them in place. The check after it makes
    // sure that the nested file is in conflict, as otherwise the test would prove nothing.
    RunProgram({"svn", "update", "--non-interactive", "--accept", "postpone"}, wc);
    ASSERT_NE(SvnStatus(wc).find("C       sub/deep.c"), std::string::npos) << SvnStatus(wc);

    ShowFolder(wc);
    host.ChooseMenuText("R&esolved");
    // The second choice answers the menu that Resolved opens.
    host.ChooseMenuText("&As it is now (working)");
    OpenFromPluginsMenu();
    const std::string status = SvnStatus(wc);
    EXPECT_EQ(status.find('C'), std::string::npos) << status;
    // The whole status is compared: both files are plainly modified, and the extra files svn puts
    // beside a conflicted one are gone, or they would show as unversioned.
    EXPECT_EQ(status, "M       sub/deep.c\nM       top.c\n");

    host.messages.clear();
    // No answer to a question is queued: the refusal is a single warning with an OK button, and
    // the status afterwards must be what it was before.
    host.ChooseMenuText("&Remove");
    OpenFromPluginsMenu();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].flags, far::DWORD{far::FMSG_WARNING | far::FMSG_ALLINONE | far::FMSG_MB_OK});
    EXPECT_EQ(SvnStatus(wc), status);
}

TEST_F(OperationsTest, AddInAnUnversionedFolderAddsTheFoldersAboveToo) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    const std::string outer = wc + "/new";
    const std::string inner = outer + "/deeper";
    // The outer folder has to exist before the inner one is made. Neither is known to svn, so
    // adding a file in the inner one needs both added first.
    ASSERT_TRUE(platform::MakeFolder(outer).ok());
    ASSERT_TRUE(platform::MakeFolder(inner).ok());
    for (const char* name : {"x y.c", "n@1.c", "\xC3\xA9.c", "left.c"}) WriteFile(inner + "/" + name, "n\n");

    struct Case {
        PanelState panel;
        std::vector<std::string> added;
    };
    // The first case adds a selection, the second the item under the cursor with nothing selected.
    const std::vector<Case> cases = {
        {PanelState::OfFolder(inner).Select({"x y.c", "n@1.c", "\xC3\xA9.c"}), {"x y.c", "n@1.c", "\xC3\xA9.c"}},
        {PanelState::OfFolder(inner).CursorOn("left.c"), {"left.c"}},
    };
    for (const Case& example : cases) {
        ShowPanel(example.panel);
        host.ChooseMenuText("&Add");
        host.AnswerDialog(kAddOk);
        EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
        ASSERT_EQ(host.menus.back().bottom, "not under version control");
        const std::string status = SvnStatus(wc);
        EXPECT_TRUE(StatusShows(status, 'A', "new")) << status;
        EXPECT_TRUE(StatusShows(status, 'A', "new/deeper")) << status;
        for (const std::string& name : example.added)
            EXPECT_TRUE(StatusShows(status, 'A', "new/deeper/" + name)) << name << "\n" << status;
        // Reverting an added tree takes it out of version control again but leaves the files on
        // the disk, so the next case starts in an unversioned folder too.
        RunProgram({"svn", "revert", "-q", "-R", outer}, wc);
    }
    // Adding named items puts no question after the options dialog, unlike Add for a whole folder,
    // so a box here could only be unexpected.
    EXPECT_TRUE(host.messages.empty()) << "every svn add succeeded";
}

}  // namespace
}  // namespace quibel::test
