// The panel's listing: the folder's entries with what svn status says, and
// the entries svn knows that the disk does not hold.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files.hpp"
#include "tests/panel/panel_fixture.hpp"

namespace quibel::test {
namespace {

// Opens a folder in the plugin, asks for its listing and compares each item's name, description,
// columns, user data and attributes with what svn would say of that entry. Most of the working
// copies are built with real svn commands; the failure tests swap in a helper or a path that does
// not exist, always before the panel opens. Opening and changing folders start no svn, listing
// does, so the run counter tells where a status came from. One test reads the same states twice,
// from svn and from the working copy's database, and expects equal items.
constexpr far::DWORD kCompressed = far::FILE_ATTRIBUTE_COMPRESSED;
// Both bits are masked out together in the checks, so an entry expected to have 0 fails when
// either is set.
constexpr far::DWORD kEncrypted = far::FILE_ATTRIBUTE_ENCRYPTED;

// What one item must show. letter 0: a folder without a status line.
struct Expected {
    std::string name;
    // This is the number 0, not the character; a versioned entry without changes has a space.
    char letter;
    // Not looked at when letter is 0.
    std::string description;
    far::DWORD highlight = 0;
};

std::vector<std::string> FileNames(const std::vector<ListedItem>& items) {
    std::vector<std::string> names;
    for (const ListedItem& item : items) names.push_back(item.fileName);
    return names;
}

class ListingTest : public PanelTest {
protected:
    // The names are compared as one list first, so an extra, missing or misplaced entry shows even
    // if each expected item is right.
    void ExpectItems(const std::vector<ListedItem>& items, const std::vector<Expected>& expected) {
        std::vector<std::string> wanted;
        for (const Expected& entry : expected) wanted.push_back(Full(entry.name));
        // Ascending byte order of the bare names: '-' < '.' < letters < UTF-8.
        EXPECT_EQ(FileNames(items), wanted);
        for (const Expected& entry : expected) ExpectItem(items, entry);
    }

    // A failed ASSERT returns from this method only, and the loop in ExpectItems goes on to the
    // next entry.
    void ExpectItem(const std::vector<ListedItem>& items, const Expected& entry) {
        SCOPED_TRACE(entry.name);
        const ListedItem* item = Find(items, entry.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->attributes & (kCompressed | kEncrypted), entry.highlight);
        // A folder without status must carry nothing at all: no description, no columns, user data
        // 0.
        if (entry.letter == 0) {
            EXPECT_TRUE(item->IsFolder());
            EXPECT_FALSE(item->description.has_value());
            EXPECT_TRUE(item->columns.empty());
            EXPECT_EQ(item->userData, 0u);
            return;
        }
        EXPECT_EQ(item->description, entry.description);
        EXPECT_EQ(item->userData, static_cast<far::uintptr>(entry.letter));
        ASSERT_FALSE(item->columns.empty());
        // Holds for the entries given to ExpectItems, whose letter is also svn's column. Where
        // they differ, as for a copy ('+' against "A"), StateRow keeps the two apart.
        EXPECT_EQ(item->columns[0], std::string(1, entry.letter));
    }
};

// A working copy with an entry in every state svn reports.
std::string MakeEveryStateWorkingCopy(SvnSandbox& sandbox) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"branch/b.c", "b\n"}, {"dir/d.c", "d\n"}, {"extsrc/x.c", "x\n"}};
    // Each file holds its own name and a newline, so every later edit is a real change of text.
    for (const char* name :
         {"normal", "mod", "gone", "kept", "repl", "conf", "tree", "missing", "obst", "locked", "props", "both"})
        files.emplace_back(std::string(name) + ".c", std::string(name) + "\n");
    const std::string url = sandbox.CreateRepository("repo", files);  // r1
    const std::string wc = sandbox.Checkout(url, "wc");
    // The external is only fetched by the update further down, which also takes the working copy
    // to r3.
    sandbox.Svn({"propset", "-q", "svn:externals", "^/extsrc ext", "."}, wc);
    sandbox.Svn({"commit", "-q", "-m", "external"}, wc);  // r2
    // Checked out before anything is changed here, to commit the other side of both conflicts.
    const std::string other = sandbox.Checkout(url, "other");
    WriteFile(other + "/conf.c", "theirs\n");
    sandbox.Svn({"delete", "-q", "tree.c"}, other);
    sandbox.Svn({"commit", "-q", "-m", "theirs"}, other);  // r3
    // Edited after r3 was committed and before the update: conf.c then has changes on both sides,
    // and tree.c is changed here but deleted there. conf.c is still at r1, since the commit of r2
    // sent only the root folder, hence the leftover names conf.c.r1 and conf.c.r3.
    WriteFile(wc + "/conf.c", "mine\n");
    WriteFile(wc + "/tree.c", "mine\n");
    // "postpone" leaves the conflicts standing and keeps svn from asking.
    sandbox.Svn({"update", "-q", "--accept", "postpone"}, wc);
    // branch and dir were created side by side and share no history; svn refuses such a switch
    // without --ignore-ancestry.
    sandbox.Svn({"switch", "-q", "--ignore-ancestry", "^/branch", "dir"}, wc);
    sandbox.Svn({"lock", "-q", "locked.c"}, wc);
    WriteFile(wc + "/mod.c", "mod\nchanged\n");
    // props.c gets only this change, both.c a new text as well: " M" against "MM" in svn's
    // columns.
    sandbox.Svn({"propset", "-q", "colour", "blue", "props.c", "both.c"}, wc);
    WriteFile(wc + "/both.c", "both\nchanged\n");
    WriteFile(wc + "/added.c", "added\n");
    sandbox.Svn({"add", "-q", "added.c"}, wc);
    // The copy knows its source, so it is "Added with history", unlike added.c just before.
    sandbox.Svn({"copy", "-q", "normal.c", "copied.c"}, wc);
    sandbox.Svn({"delete", "-q", "gone.c"}, wc);
    // Scheduled for deletion but left on disk, the counterpart of gone.c.
    sandbox.Svn({"delete", "-q", "--keep-local", "kept.c"}, wc);
    // Deleting and adding the same name before a commit makes one replacement, not a modification.
    sandbox.Svn({"delete", "-q", "repl.c"}, wc);
    WriteFile(wc + "/repl.c", "replacement\n");
    sandbox.Svn({"add", "-q", "repl.c"}, wc);
    // Removed behind svn's back: missing.c stays away, while obst.c comes back as a folder where
    // svn expects a file.
    RunProgram({"rm", wc + "/missing.c", wc + "/obst.c"});
    RunProgram({"mkdir", wc + "/obst.c"});
    WriteFile(wc + "/build.o", "ignored by the default global-ignores\n");
    WriteFile(wc + "/notes.txt", "unversioned\n");
    return wc;
}

// One row per entry, in the order listed: letter (user data and column 0),
// description, columns 1 to 3 ("" for none), highlight bits, and whether the
// entry is on disk.
struct StateRow {
    const char* name;
    char letter;
    const char* column;  // svn's first two status columns
    const char* description;
    // copied.c has no revision of its own before a commit, yet its changed column shows 1, taken
    // from normal.c.
    const char* revision;
    const char* changed;
    bool hasAuthor;
    far::DWORD highlight;
    // Only gone.c and missing.c set this to false; they are listed from what svn knows.
    bool onDisk = true;
};

// The order matters, as the names are compared as one list. A new state needs a step in
// MakeEveryStateWorkingCopy and its row at the place its bytes give it.
const StateRow kEveryState[] = {
    {"added.c", 'A', "A", "Added", "", "", false, kCompressed},
    {"both.c", 'M', "MM", "Modified, properties modified", "3", "1", true, kCompressed},
    {"branch", ' ', " ", "Normal", "3", "1", true, 0},
    {"build.o", 'I', "I", "Ignored", "", "", false, 0},
    {"conf.c", 'C', "C", "Conflicted", "3", "3", true, 0},
    {"conf.c.mine", '?', "?", "Unversioned", "", "", false, 0},
    {"conf.c.r1", '?', "?", "Unversioned", "", "", false, 0},
    {"conf.c.r3", '?', "?", "Unversioned", "", "", false, 0},
    {"copied.c", '+', "A", "Added with history", "", "1", true, kCompressed},
    {"dir", 'S', "S", "Switched", "3", "1", true, 0},
    {"ext", 'X', "X", "External", "", "", false, 0},
    {"extsrc", ' ', " ", "Normal", "3", "1", true, 0},
    {"gone.c", 'D', "D", "Deleted", "3", "1", true, 0, false},
    {"kept.c", 'D', "D", "Deleted", "3", "1", true, 0},
    {"locked.c", 'K', "K", "Locked here", "3", "1", true, 0},
    {"missing.c", '!', "!", "Missing", "3", "1", true, 0, false},
    {"mod.c", 'M', "M", "Modified", "3", "1", true, kCompressed},
    {"normal.c", ' ', " ", "Normal", "3", "1", true, 0},
    {"notes.txt", '?', "?", "Unversioned", "", "", false, 0},
    {"obst.c", '~', "~", "Obstructed", "3", "1", true, 0},
    {"props.c", 'M', " M", "Properties modified", "3", "1", true, kCompressed},
    {"repl.c", 'R', "R", "Replaced", "3", "", false, kCompressed},
    {"tree.c", 'C', "C", "Tree conflict", "", "1", true, 0},
};

// A column without a value is absent, not an empty string, so "" in a row has to become nullopt to
// compare equal.
std::optional<std::string> Text(const char* text) { return *text ? std::optional<std::string>(text) : std::nullopt; }

// The folder's own change (here its svn:ignore) is named in the title; the
// items are listed as before.
TEST_F(ListingTest, TheFoldersOwnChangeShowsInTheTitle) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    ASSERT_NE(Open(wc), far::INVALID_HANDLE_VALUE);
    List();
    EXPECT_EQ(Info().title, "SVN:" + wc);
    // Not committed, so the folder itself counts as modified; the next List picks that up without
    // a new Open.
    sandbox.Svn({"propset", "-q", "svn:ignore", "*.o", "."}, wc);
    const std::vector<ListedItem> items = List();
    EXPECT_EQ(Info().title, "SVN:" + wc + " (this folder: Properties modified)");
    // The folder's own status goes to the title alone and must not appear as an item.
    EXPECT_EQ(FileNames(items), std::vector<std::string>{Full("a.c")});
}

// From svn, and from the working copy's database without any svn run.
TEST_F(ListingTest, EveryStateIsToldApart) {
    const std::string wc = MakeEveryStateWorkingCopy(sandbox);
    // Asked of svn, because the author depends on the account the tests run under. The answer ends
    // in a newline, which is cut off below.
    const std::string author = sandbox.Svn({"info", "--show-item", "last-changed-author", "normal.c"}, wc).out;
    for (const bool fromSvn : {true, false}) {
        SCOPED_TRACE(fromSvn ? "from svn" : "from the database");
        // Set before Open, so that the whole pass uses one source.
        setenv("QUIBEL_STATUS_FROM_SVN", fromSvn ? "1" : "0", 1);
        // The counter runs on through both passes, so each is judged by the difference.
        const int runsBefore = SvnRuns();
        ASSERT_NE(Open(wc), far::INVALID_HANDLE_VALUE);
        const std::vector<ListedItem> items = List();
        std::vector<std::string> wanted;
        for (const StateRow& row : kEveryState) wanted.push_back(Full(row.name));
        EXPECT_EQ(FileNames(items), wanted);
        for (const StateRow& row : kEveryState) {
            SCOPED_TRACE(row.name);
            const ListedItem* item = Find(items, row.name);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->description, row.description);
            EXPECT_EQ(item->userData, static_cast<far::uintptr>(row.letter));
            ASSERT_EQ(item->columns.size(), 6u);
            EXPECT_EQ(item->columns[0], row.column);
            // Column 4 is the lock: a space, not an absent value, where there is none.
            EXPECT_EQ(item->columns[4], row.letter == 'K' ? "K" : " ");
            // Column 5 is the changelist, and no file here is in one.
            EXPECT_EQ(item->columns[5], std::nullopt);
            EXPECT_EQ(item->columns[1], Text(row.revision));
            EXPECT_EQ(item->columns[2], Text(row.changed));
            EXPECT_EQ(item->columns[3],
                      row.hasAuthor ? std::optional<std::string>(author.substr(0, author.find('\n'))) : std::nullopt);
            EXPECT_EQ(item->attributes & (kCompressed | kEncrypted), row.highlight);
            EXPECT_EQ(platform::PathExists(wc + "/" + row.name), row.onDisk);
            // There is no file to measure, so the size must be 0.
            if (!row.onDisk) { EXPECT_EQ(item->size, 0u); }
        }
        EXPECT_EQ(SvnRuns() - runsBefore, fromSvn ? 1 : 0);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.editors.empty());
        ExpectNothingLeftInTmp();
        // The second pass opens a panel of its own. Resetting the handle keeps the fixture from
        // holding one that is already closed.
        host.Plugin().ClosePlugin(panel);
        panel = nullptr;
    }
}

TEST_F(ListingTest, EveryListingRunsStatusAfresh) {
    const std::string wc = MakeMixedWorkingCopy();
    Open(wc);
    ASSERT_EQ(Item(List(), "keep.c").description, "Normal");
    // The panel stays open: the second List alone has to notice the change.
    WriteFile(wc + "/keep.c", "changed since\n");
    EXPECT_EQ(Item(List(), "keep.c").description, "Modified");
    EXPECT_EQ(SvnRuns(), 2);
}

// Subversion keeps one .svn at the root: a subfolder is listed with status too.
TEST_F(ListingTest, SubfolderOfAWorkingCopyShowsStatus) {
    const std::string wc = MakeMixedWorkingCopy();
    Open(wc);
    ASSERT_EQ(SetDirectory("sub"), 1);
    folder = wc + "/sub";
    const std::vector<ListedItem> items = List();
    ExpectItems(
        items, {{"deeper", ' ', "Normal"}, {"extra.c", '?', "Unversioned"}, {"inner.c", 'M', "Modified", kCompressed}});
    // Moving into sub cost no run, and the parent was never listed.
    EXPECT_EQ(SvnRuns(), 1);
}

TEST_F(ListingTest, PlainFolderRunsNoSvn) {
    const std::string plain = MakeTemporaryFolder();
    WriteFile(plain + "/readme.txt", "plain\n");
    // The name alone must not make this a working copy. The entry is also absent from the expected
    // items below.
    WriteFile(plain + "/.svn", "a plain file, not a working copy's folder\n");
    WriteFile(plain + "/inner/x.c", "x\n");
    Open(plain);
    // Without svn a file still gets a letter and "Unknown", while a folder gets nothing.
    ExpectItems(List(), {{"inner", 0, ""}, {"readme.txt", '?', "Unknown"}});
    EXPECT_EQ(SvnRuns(), 0);
    for (const std::string& call : host.callLog) EXPECT_NE(call, "DialogEx");
    TearDown();
    RemoveTree(plain);
}

TEST_F(ListingTest, EmptyMissingAndNonFolderGiveNoItems) {
    const std::string wc = MakeMixedWorkingCopy();
    RunProgram({"mkdir", wc + "/empty"});
    Open(wc);
    for (const std::string& target : {wc + "/empty", wc + "/no-such-folder", wc + "/main.c"}) {
        SCOPED_TRACE(target);
        // SetDirectory accepts all three, even the missing folder and the file; that there is
        // nothing to show comes out only in the listing.
        ASSERT_EQ(SetDirectory(target.c_str()), 1);
        folder = target;
        EXPECT_TRUE(List().empty());
        EXPECT_EQ(Info().curDir, target);
    }
    // front() is reached only if there is a message, since gtest evaluates the streamed text only
    // after a failed check.
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages.front().items);
    EXPECT_TRUE(host.editors.empty());
    ExpectNothingLeftInTmp();
}

TEST_F(ListingTest, FailingSvnShowsItsOutputAndMarksEveryFileUnknown) {
    const std::string wc = MakeMixedWorkingCopy();
    // Before Open, since the plugin looks for svn once.
    setenv("SVN", QUIBEL_TEST_HELPER, 1);
    setenv("QBHELPER_SCRIPT",
           "say 'M       main.c\\n' warn 'svn: E155037: Previous operation has not finished\\n' exit 1", 1);
    host.AnswerMessage(0);  // Show output
    Open(wc);
    const std::vector<ListedItem> items = List();
    // The output did hold a status line for main.c, but svn failed, so it must not count:
    // "Unknown", not "Modified".
    EXPECT_EQ(Item(items, "main.c").description, "Unknown");
    EXPECT_EQ(Item(items, "new.c").userData, static_cast<far::uintptr>('?'));
    // Folders stay without a description, as in a folder that is no working copy.
    EXPECT_FALSE(Item(items, "sub").description.has_value());
    // svn's exit code is told, and its output opens on request.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(1), "svn ended with exit code 1");
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("E155037"), std::string::npos) << host.editors[0].content;
    ExpectNothingLeftInTmp();
}

TEST_F(ListingTest, SvnThatCannotStartLeavesEveryFileUnknown) {
    const std::string wc = MakeMixedWorkingCopy();
    // A path inside the test's own sandbox, where nothing of that name was made.
    setenv("SVN", (sandbox.Root() + "/no-such-svn").c_str(), 1);
    // Button 1 is OK, so no editor opens.
    host.AnswerMessage(1);
    Open(wc);
    const std::vector<ListedItem> items = List();
    EXPECT_EQ(Item(items, "main.c").description, "Unknown");
    ASSERT_EQ(host.messages.size(), 1u);  // Run's own box, not a second one
    EXPECT_EQ(host.messages[0].flags, far::FMSG_WARNING);
    EXPECT_TRUE(host.editors.empty());
    ExpectNothingLeftInTmp();
}

// A TMP so deep that no file name fits inside it: the status capture goes
// to the next folder (TMPDIR).
TEST_F(ListingTest, UnusableTmpFallsBackToTheNextFolder) {
    const std::string wc = MakeMixedWorkingCopy();
    std::string deep = sandbox.Root() + "/deep";
    ASSERT_TRUE(platform::MakeFolder(deep).ok());
    while (deep.size() < 4085) {
        // The last part is sized to end at 4085 bytes: with 150 left, it is a slash and 149
        // letters. Parts of up to 200 bytes can each still be created.
        deep += "/" + std::string(std::min<std::size_t>(200, 4085 - deep.size() - 1), 'd');
        ASSERT_TRUE(platform::MakeFolder(deep).ok()) << deep.size();
    }
    // Before Open here, as it is the listing's own capture that has to find another folder.
    setenv("TMP", deep.c_str(), 1);
    Open(wc);
    const std::vector<ListedItem> items = List();
    // A lost capture would leave the files "Unknown", so any other description proves that svn's
    // output was read.
    EXPECT_NE(Item(items, "main.c").description, "Unknown");
    EXPECT_EQ(SvnRuns(), 1);
    EXPECT_TRUE(host.messages.empty());
    // Nothing was written in the deep folder, not even in part.
    EXPECT_TRUE(FolderNames(deep).empty());
    ExpectNothingLeftInTmp();
}

}  // namespace
}  // namespace quibel::test
