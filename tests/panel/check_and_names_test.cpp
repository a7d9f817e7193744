// The repository check, names svn cannot read, the children's locale and
// folders too long for the host's fields.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "platform/files.hpp"
#include "tests/panel/panel_fixture.hpp"

namespace quibel::test {
namespace {

// Runs the panel against working copies in a sandbox and compares its listing with what was done
// to the files on disk and in the repository. A test typically builds a working copy, alters it,
// calls Open, reads the items with List and sends keys through Key. Answers to menus, dialogs and
// message boxes are queued on host beforehand, because the call that shows them waits for the
// answer. Replacements for svn and locale settings go into the environment before Open, so the
// panel's first run already sees them. The number from SvnRuns adds up over a whole test, listings
// included.
constexpr int kCheckKey = far::VK_F7;
// Shift+F7 only requests the check. The svn run itself happens in the next List.
constexpr unsigned kCheckModifiers = far::PKF_SHIFT;

class CheckAndNamesTest : public PanelTest {
protected:
    // Creates a repository with one file per name, whose content is the name and a newline, and
    // returns the path of a checkout. The repository's address stays in url for tests that need a
    // second checkout; it is empty until this has run.
    std::string MakeWorkingCopy(const std::vector<std::string>& names) {
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : names) files.emplace_back(name, name + "\n");
        url = sandbox.CreateRepository("repo", files);
        return sandbox.Checkout(url, "wc");
    }
    std::string url;
};

TEST_F(CheckAndNamesTest, RepositoryCheckMarksExactlyWhatChangedThere) {
    const std::string wc = MakeWorkingCopy({"a.c", "b.c", "c.c"});
    WriteFile(wc + "/c.c", "changed here only\n");
    const std::string other = sandbox.Checkout(url, "other");
    WriteFile(other + "/b.c", "changed in the repository\n");
    sandbox.Svn({"commit", "-q", "-m", "newer"}, other);

    Open(wc);
    EXPECT_EQ(Item(List(), "b.c").description, "Normal");
    EXPECT_EQ(Info().title, "SVN:" + wc);
    EXPECT_EQ(Key(kCheckKey, kCheckModifiers), 1);
    const auto updates = std::count_if(host.controls.begin(), host.controls.end(),
                                       [](const ControlCall& call) { return call.command == far::FCTL_UPDATEPANEL; });
    EXPECT_EQ(updates, 1);

    for (int listing = 0; listing < 2; ++listing) {
        SCOPED_TRACE(listing == 0 ? "the check" : "a plain re-read");
        const std::vector<ListedItem> items = List();
        for (const char* name : {"a.c", "b.c", "c.c"}) {
            const ListedItem* item = Find(items, name);
            ASSERT_NE(item, nullptr) << name;
            const bool newer = std::string(name) == "b.c";
            EXPECT_EQ(item->description, newer ? "Out of date" : name == std::string("c.c") ? "Modified" : "Normal");
            EXPECT_EQ(item->columns.at(0), newer ? "*" : name == std::string("c.c") ? "M" : " ") << name;
            EXPECT_EQ(item->userData, static_cast<far::uintptr>(name == std::string("c.c") ? 'M' : ' '));
            EXPECT_EQ((item->attributes & far::FILE_ATTRIBUTE_ENCRYPTED) != 0, newer) << name;
        }
        const std::string title = Info().title;
        EXPECT_EQ(title.rfind("SVN:" + wc + " (checked ", 0), 0u) << title;
        EXPECT_EQ(title.size(), ("SVN:" + wc + " (checked 12:34)").size()) << title;
    }
    EXPECT_EQ(SvnRuns(), 3);

    // Another folder forgets the marks.
    ASSERT_EQ(SetDirectory(".."), 1);
    ASSERT_EQ(SetDirectory("wc"), 1);
    EXPECT_EQ(Item(List(), "b.c").description, "Normal");
    EXPECT_EQ(Info().title, "SVN:" + wc);
}

// An item changed here and newer there shows both; whatever then changes the
// working copy (here an update that brings a conflict) drops the check's
// marks and its time, so the conflict never reads "Out of date".
TEST_F(CheckAndNamesTest, ChangedAndNewerShowsBothUntilTheWorkingCopyChanges) {
    const std::string wc = MakeWorkingCopy({"a.c", "b.c"});
    WriteFile(wc + "/b.c", "mine\n");
    const std::string other = sandbox.Checkout(url, "other");
    WriteFile(other + "/a.c", "theirs\n");
    WriteFile(other + "/b.c", "theirs\n");
    sandbox.Svn({"commit", "-q", "-m", "newer"}, other);

    Open(wc);
    List();
    EXPECT_EQ(Key(kCheckKey, kCheckModifiers), 1);
    std::vector<ListedItem> items = List();
    EXPECT_EQ(Item(items, "b.c").columns.at(0), "M*");
    EXPECT_EQ(Item(items, "b.c").description, "Modified, out of date");
    EXPECT_EQ(Item(items, "a.c").columns.at(0), "*");
    EXPECT_NE(Info().title.find("(checked "), std::string::npos);

    sandbox.Svn({"update", "-q", "--accept", "postpone"}, wc);
    items = List();
    EXPECT_EQ(Item(items, "b.c").columns.at(0), "C");
    EXPECT_EQ(Item(items, "b.c").description, "Conflicted");
    EXPECT_EQ(Item(items, "a.c").columns.at(0), " ");
    EXPECT_EQ(Item(items, "a.c").description, "Normal");
    EXPECT_EQ(Info().title, "SVN:" + wc);
}

TEST_F(CheckAndNamesTest, CheckIsBrokenOffWithEsc) {
    const std::string wc = MakeWorkingCopy({"a.c"});
    setenv("SVN", QUIBEL_TEST_HELPER, 1);
    setenv("QBHELPER_SCRIPT", "sleep 20000", 1);
    Open(wc);
    EXPECT_EQ(Key(kCheckKey, kCheckModifiers), 1);
    host.EscapeRunningDialogAfter(std::chrono::milliseconds(200));
    host.AnswerMessage(1);
    const auto items = List();
    EXPECT_EQ(Item(items, "a.c").description, "Unknown");
    EXPECT_EQ(Info().title, "SVN:" + wc);  // no check happened
    ExpectNothingLeftInTmp();
}

// Esc stops a later listing or check: the states last known stay, and the
// title says they are not current; a listing that finishes drops the note.
TEST_F(CheckAndNamesTest, AStoppedListingKeepsTheLastKnownStates) {
    const std::string wc = MakeWorkingCopy({"a.c"});
    WriteFile(wc + "/a.c", "changed\n");
    setenv("SVN", QUIBEL_TEST_HELPER, 1);
    const std::string answer = StatusXml({{"a.c", "modified"}});
    setenv("QBHELPER_SCRIPT", answer.c_str(), 1);
    Open(wc);
    EXPECT_EQ(Item(List(), "a.c").description, "Modified");
    for (bool check : {false, true}) {
        SCOPED_TRACE(check ? "a check" : "a re-read");
        setenv("QBHELPER_SCRIPT", "sleep 20000", 1);
        if (check) { EXPECT_EQ(Key(kCheckKey, kCheckModifiers), 1); }
        host.EscapeRunningDialogAfter(std::chrono::milliseconds(200));
        host.AnswerMessage(1);
        const auto items = List();
        EXPECT_EQ(Item(items, "a.c").description, "Modified");
        EXPECT_EQ(Item(items, "a.c").columns.at(0), "M");
        EXPECT_EQ(Info().title, "SVN:" + wc + " (states as last known: this listing did not finish)");
    }
    setenv("QBHELPER_SCRIPT", answer.c_str(), 1);
    List();
    EXPECT_EQ(Info().title, "SVN:" + wc);
    ExpectNothingLeftInTmp();
}

TEST_F(CheckAndNamesTest, NameSvnCannotReadIsShownEscapedAndRenamed) {
    const std::string wc = MakeWorkingCopy({"a.c", "b.c", "gone.c", "lost.c"});
    WriteFile(wc + "/b.c", "modified\n");
    WriteFile(wc + "/caf\xE9.txt", "latin-1 name\n");
    WriteFile(wc + "/new.txt", "unversioned\n");
    sandbox.Svn({"delete", "-q", "gone.c"}, wc);
    RunProgram({"rm", wc + "/lost.c"});
    Open(wc);
    std::vector<ListedItem> items = List();
    const ListedItem* odd = Find(items, "caf\\xE9.txt");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->description, "Name not UTF-8");
    EXPECT_EQ(Item(items, "a.c").description, "Normal");
    EXPECT_EQ(Item(items, "b.c").description, "Modified");
    EXPECT_EQ(Item(items, "new.txt").description, "Unversioned");
    // What only svn knows is asked for by name too.
    ASSERT_NE(Find(items, "gone.c"), nullptr);
    EXPECT_EQ(Item(items, "gone.c").description, "Deleted");
    ASSERT_NE(Find(items, "lost.c"), nullptr);
    EXPECT_EQ(Item(items, "lost.c").description, "Missing");
    EXPECT_EQ(items.size(), 6u);
    EXPECT_TRUE(host.editors.empty());  // svn's conversion error never shows

    host.pluginPanel->CursorOn(Full("caf\\xE9.txt"));
    host.ChooseMenuText("&Rename caf\\xE9.txt");
    std::string proposed;
    host.AnswerDialog(3, [&](std::span<far::FarDialogItem> dialog) { proposed = dialog[2].Data; });
    EXPECT_EQ(Key(far::VK_F3), 1);
    EXPECT_EQ(proposed, "caf\xC3\xA9.txt");
    EXPECT_TRUE(platform::PathExists(wc + "/caf\xC3\xA9.txt"));
    EXPECT_FALSE(platform::PathExists(wc + "/caf\xE9.txt"));

    items = List();
    EXPECT_EQ(Item(items, "caf\xC3\xA9.txt").description, "Unversioned");
    EXPECT_EQ(Item(items, "b.c").description, "Modified");
    EXPECT_TRUE(host.editors.empty());
    ExpectNothingLeftInTmp();
}

// A control character that XML forbids would make svn's whole answer
// unreadable: such names are kept out of svn's runs as names svn cannot read
// are, in the listing and in the repository check alike.
TEST_F(CheckAndNamesTest, NamesWithControlCharactersAreShownEscapedAndKeptOutOfSvn) {
    const std::string wc = MakeWorkingCopy({"a.c", "b.c", "gone.c"});
    WriteFile(wc + "/b.c", "modified\n");
    sandbox.Svn({"delete", "-q", "gone.c"}, wc);
    WriteFile(wc + "/esc\x1B[31mred.txt", "escape\n");
    WriteFile(wc + "/bell\x07.txt", "bell\n");
    WriteFile(wc + "/tab\tname.txt", "a tab svn writes readably\n");
    const std::string other = sandbox.Checkout(url, "other");
    WriteFile(other + "/a.c", "newer\n");
    sandbox.Svn({"commit", "-q", "-m", "newer"}, other);

    struct Expected {
        const char* shown;
        const char* plain;    // the listing's description
        const char* checked;  // after Shift+F7
    };
    const Expected expected[] = {
        {"a.c", "Normal", "Out of date"},
        {"b.c", "Modified", "Modified"},
        {"gone.c", "Deleted", "Deleted"},
        {"tab\tname.txt", "Unversioned", "Unversioned"},
        {"esc\\x1B[31mred.txt", "Control character in name", "Control character in name"},
        {"bell\\x07.txt", "Control character in name", "Control character in name"},
    };
    Open(wc);
    for (bool check : {false, true}) {
        SCOPED_TRACE(check ? "Shift+F7" : "the listing");
        if (check) { EXPECT_EQ(Key(kCheckKey, kCheckModifiers), 1); }
        const std::vector<ListedItem> items = List();
        EXPECT_EQ(items.size(), std::size(expected));
        for (const Expected& entry : expected) {
            const ListedItem* item = Find(items, entry.shown);
            ASSERT_NE(item, nullptr) << entry.shown;
            EXPECT_EQ(item->description, check ? entry.checked : entry.plain) << entry.shown;
        }
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.editors.empty());
    }
    EXPECT_NE(Info().title.find("(checked "), std::string::npos);

    // F3 proposes the name without the control character.
    host.pluginPanel->CursorOn(Full("bell\\x07.txt"));
    host.ChooseMenuText("&Rename bell\\x07.txt");
    std::string proposed;
    host.AnswerDialog(3, [&](std::span<far::FarDialogItem> dialog) { proposed = dialog[2].Data; });
    EXPECT_EQ(Key(far::VK_F3), 1);
    EXPECT_EQ(proposed, "bell.txt");
    EXPECT_TRUE(platform::PathExists(wc + "/bell.txt"));
    ExpectNothingLeftInTmp();
}

// Enough names for the named status to be split among runs side by side.
constexpr int kManyNames = 1300;

// Four digits keep the names equally long and in numeric order up to 9999: 7 gives f0007.c, 1299
// gives f1299.c. With the closing null that is 8 of the 16 bytes.
std::string NumberedName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.c", i);
    return name;
}

TEST_F(CheckAndNamesTest, ManyNamesBesideAnUnreadableOneAreReadInRunsSideBySide) {
    std::vector<std::string> names;
    for (int i = 0; i < kManyNames; ++i) names.push_back(NumberedName(i));
    const std::string wc = MakeWorkingCopy(names);
    WriteFile(wc + "/" + NumberedName(7), "modified\n");
    WriteFile(wc + "/" + NumberedName(1299), "modified\n");
    sandbox.Svn({"delete", "-q", NumberedName(1250)}, wc);
    RunProgram({"rm", wc + "/" + NumberedName(500)});
    WriteFile(wc + "/new.txt", "unversioned\n");
    WriteFile(wc + "/caf\xE9.txt", "latin-1 name\n");
    // Each run writes its arguments to a file of its own: the runs go side by side.
    const std::string runs = sandbox.Root() + "/runs";
    ASSERT_TRUE(platform::MakeFolder(runs));
    const std::string script = sandbox.Root() + "/recording-svn";
    WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + runs + "'/$$\nexec svn \"$@\"\n");
    ASSERT_EQ(RunProgram({"chmod", "+x", script}).exitCode, 0);
    setenv("SVN", script.c_str(), 1);

    Open(wc);
    const std::vector<ListedItem> items = List();
    EXPECT_EQ(items.size(), static_cast<std::size_t>(kManyNames + 2));
    EXPECT_EQ(Item(items, "caf\\xE9.txt").description, "Name not UTF-8");
    for (int i : {7, 1299}) EXPECT_EQ(Item(items, NumberedName(i)).description, "Modified") << i;
    EXPECT_EQ(Item(items, NumberedName(1250)).description, "Deleted");
    EXPECT_EQ(Item(items, NumberedName(500)).description, "Missing");
    EXPECT_EQ(Item(items, "new.txt").description, "Unversioned");
    const auto normal =
        std::count_if(items.begin(), items.end(), [](const ListedItem& item) { return item.description == "Normal"; });
    EXPECT_EQ(normal, kManyNames - 4);
    // The whole folder's run (which the odd name makes fail), the runs side
    // by side under one dialog, then the two names only svn knows.
    EXPECT_EQ(SvnRuns(), 3);
    EXPECT_TRUE(host.editors.empty());

    // Every readable name on the disk went to exactly one of the runs side by
    // side, none of which holds svn's database for its whole run (which
    // would keep every other svn of the working copy waiting).
    std::map<std::string, int> asked;
    int sideBySide = 0;
    const auto recorded = platform::ListFolder(runs);
    ASSERT_TRUE(recorded);
    for (const platform::FolderEntry& run : recorded.value()) {
        std::istringstream arguments(ReadFile(runs + "/" + run.name));
        std::vector<std::string> words;
        for (std::string word; std::getline(arguments, word);) words.push_back(word);
        if (std::find(words.begin(), words.end(), "status") == words.end()) continue;
        const bool named = std::find(words.begin(), words.end(), NumberedName(1)) != words.end() ||
                           std::find(words.begin(), words.end(), NumberedName(1200)) != words.end() ||
                           std::find(words.begin(), words.end(), "new.txt") != words.end();
        if (!named) continue;
        ++sideBySide;
        EXPECT_EQ(std::find(words.begin(), words.end(), "config:working-copy:exclusive-locking=true"), words.end());
        for (const std::string& word : words) ++asked[word];
    }
    EXPECT_GE(sideBySide, static_cast<int>(std::min(2u, std::thread::hardware_concurrency())));
    for (int i = 0; i < kManyNames; ++i) {
        if (i == 500 || i == 1250) continue;
        EXPECT_EQ(asked[NumberedName(i)], 1) << NumberedName(i);
    }
    EXPECT_EQ(asked["new.txt"], 1);

    // A re-read knows the folder holds such a name and goes by name at once.
    const std::vector<ListedItem> again = List();
    EXPECT_EQ(SvnRuns(), 5);
    EXPECT_EQ(again.size(), items.size());
    EXPECT_EQ(Item(again, NumberedName(1250)).description, "Deleted");
    EXPECT_EQ(Item(again, NumberedName(7)).description, "Modified");
    EXPECT_TRUE(host.editors.empty());
    ExpectNothingLeftInTmp();
}

// The working copy's database never holds a name svn cannot read: such a
// folder lists from it with no svn run at all.
TEST_F(CheckAndNamesTest, NamesSvnCannotReadNeedNoSvnRunWithTheDatabase) {
    setenv("QUIBEL_STATUS_FROM_SVN", "0", 1);
    const std::string wc = MakeWorkingCopy({"a.c", "b.c"});
    WriteFile(wc + "/a.c", "modified\n");
    WriteFile(wc + "/caf\xE9.txt", "latin-1 name\n");
    WriteFile(wc + "/new.txt", "unversioned\n");
    Open(wc);
    for (int listing = 0; listing < 2; ++listing) {
        const std::vector<ListedItem> items = List();
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(Item(items, "caf\\xE9.txt").description, "Name not UTF-8");
        EXPECT_EQ(Item(items, "a.c").description, "Modified");
        EXPECT_EQ(Item(items, "b.c").description, "Normal");
        EXPECT_EQ(Item(items, "new.txt").description, "Unversioned");
    }
    EXPECT_EQ(SvnRuns(), 0);
}

TEST_F(CheckAndNamesTest, EscStopsTheWholeFolderRunAndTheRunsSideBySide) {
    const std::string wc = MakeWorkingCopy({"a.c"});
    for (int i = 0; i < kManyNames; ++i) WriteFile(wc + "/" + NumberedName(i), "unversioned\n");
    WriteFile(wc + "/caf\xE9.txt", "latin-1 name\n");
    setenv("SVN", QUIBEL_TEST_HELPER, 1);
    setenv("QBHELPER_SCRIPT", "sleep 20000", 1);
    Open(wc);
    // The first listing tries the whole folder; the second goes by name at
    // once. Esc stops each, with one "stopped" box, and nothing runs after it.
    for (int listing = 1; listing <= 2; ++listing) {
        SCOPED_TRACE(listing == 1 ? "the whole folder" : "by name");
        host.EscapeRunningDialogAfter(std::chrono::milliseconds(300));
        host.AnswerMessage(1);
        const auto items = List();
        EXPECT_EQ(SvnRuns(), listing);
        ASSERT_EQ(host.messages.size(), static_cast<std::size_t>(listing));
        EXPECT_EQ(Item(items, "a.c").description, "Unknown");
        EXPECT_EQ(Item(items, NumberedName(3)).description, "Unknown");
        EXPECT_EQ(Item(items, "caf\\xE9.txt").description, "Name not UTF-8");
    }
    ExpectNothingLeftInTmp();
}

TEST_F(CheckAndNamesTest, FolderOfUnreadableNamesOnlyStillShowsWhatSvnKnows) {
    const std::string wc = MakeWorkingCopy({"lost.c"});
    RunProgram({"rm", wc + "/lost.c"});
    WriteFile(wc + "/caf\xE9.txt", "latin-1 name\n");
    Open(wc);
    const std::vector<ListedItem> items = List();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Item(items, "caf\\xE9.txt").description, "Name not UTF-8");
    EXPECT_EQ(Item(items, "lost.c").description, "Missing");
    EXPECT_TRUE(host.editors.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CheckAndNamesTest, RenameNeverReplacesAnEntry) {
    const std::string wc = MakeWorkingCopy({"a.c"});
    WriteFile(wc + "/caf\xE9.txt", "latin-1 name\n");
    WriteFile(wc + "/caf\xC3\xA9.txt", "already there\n");
    Open(wc);
    List();
    host.pluginPanel->CursorOn(Full("caf\\xE9.txt"));
    host.ChooseMenuText("&Rename caf\\xE9.txt");
    host.AnswerDialog(3);
    host.AnswerMessage(0);
    EXPECT_EQ(Key(far::VK_F3), 1);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(ReadFile(wc + "/caf\xC3\xA9.txt"), "already there\n");
    EXPECT_TRUE(platform::PathExists(wc + "/caf\xE9.txt"));
}

// The new name must be one entry's name that svn can read.
TEST_F(CheckAndNamesTest, RenameRefusesANameSvnCannotTake) {
    const std::string wc = MakeWorkingCopy({"a.c"});
    WriteFile(wc + "/caf\xE9.txt", "latin-1 name\n");
    RunProgram({"mkdir", wc + "/sub"});
    Open(wc);
    for (const char* wanted : {"", ".", "..", "sub/x.txt", "caf\xE9 too.txt"}) {
        SCOPED_TRACE(wanted);
        List();
        host.pluginPanel->CursorOn(Full("caf\\xE9.txt"));
        host.ChooseMenuText("&Rename caf\\xE9.txt");
        host.AnswerDialog(3, [wanted](std::span<far::FarDialogItem> dialog) {
            std::snprintf(dialog[2].Data, sizeof dialog[2].Data, "%s", wanted);
        });
        host.messages.clear();
        host.AnswerMessage(0);
        EXPECT_EQ(Key(far::VK_F3), 1);
        ASSERT_EQ(host.messages.size(), 1u);
        ASSERT_GE(host.messages[0].items.size(), 2u);
        EXPECT_TRUE(host.messages[0].items[1].starts_with("Not a name svn can read")) << host.messages[0].items[1];
        EXPECT_TRUE(platform::PathExists(wc + "/caf\xE9.txt"));
    }
    EXPECT_FALSE(platform::PathExists(wc + "/sub/x.txt"));
}

// The user's own 8-bit locale reaches svn, which then reads the user's names.
TEST_F(CheckAndNamesTest, EightBitLocaleIsKeptForTheChildren) {
    url =
        sandbox.CreateRepository("repo", {{"a.c", "a\n"}, {"gel\xC3\xB6scht.c", "d\n"}, {"verm\xC3\xA4hlt.c", "m\n"}});
    if (const auto failed = sandbox.UseLocale("de_DE", "ISO-8859-1")) GTEST_SKIP() << *failed;
    // svn writes the checkout's names in the user's character set.
    const std::string wc = sandbox.Checkout(url, "wc");
    WriteFile(wc + "/m\xFCller.txt", "latin-1 name\n");
    // Entries only svn knows: svn names them in UTF-8, the panel as the user does.
    sandbox.Svn({"delete", "-q", "gel\xF6scht.c"}, wc);
    RunProgram({"rm", wc + "/verm\xE4hlt.c"});
    Open(wc);
    const std::vector<ListedItem> items = List();
    const std::pair<const char*, const char*> expected[] = {{"m\xFCller.txt", "Unversioned"},
                                                            {"a.c", "Normal"},
                                                            {"gel\xF6scht.c", "Deleted"},
                                                            {"verm\xE4hlt.c", "Missing"}};
    EXPECT_EQ(items.size(), std::size(expected));
    for (const auto& [name, description] : expected) {
        const ListedItem* item = Find(items, name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->description, description);
    }
    EXPECT_TRUE(host.editors.empty());
}

TEST_F(CheckAndNamesTest, PlainLocaleGivesTheChildrenUtf8) {
    const std::string wc = MakeWorkingCopy({"\xC3\xA9t\xC3\xA9.c"});
    unsetenv("LC_ALL");
    unsetenv("LANG");
    setenv("LC_CTYPE", "C", 1);
    Open(wc);
    EXPECT_EQ(Item(List(), "\xC3\xA9t\xC3\xA9.c").description, "Normal");
}

// A folder deeper than the host's field: never a cut path, which would name
// a parent; a folder beyond the system's path limit is listed still.
TEST_F(CheckAndNamesTest, FolderTooLongForTheHostIsNeverCut) {
    // Exactly at a separator where the host cuts it to its 259 characters.
    std::string deep = sandbox.Root() + "/plain";
    while (deep.size() < 300) deep += "/" + std::string(40, 'd');
    ASSERT_EQ(RunProgram({"mkdir", "-p", deep}).exitCode, 0);
    WriteFile(deep + "/inside.c", "x\n");
    Open(deep);
    folder = deep;
    PanelInfoCopy info = Info();
    // Empty, not the first 259 characters; the title tells the user why.
    EXPECT_EQ(info.curDir, "");
    EXPECT_NE(info.title.find("path too long for the host"), std::string::npos) << info.title;
    std::vector<ListedItem> items = List();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].fileName, "inside.c");
    EXPECT_EQ(items[0].description, "Unknown");
    // Shift+Esc hands the host no cut path.
    EXPECT_EQ(Key(far::VK_ESCAPE, far::PKF_SHIFT), 1);
    ASSERT_FALSE(host.controls.empty());
    // For a path that fits, the close request carries the folder as its text; here it has none.
    EXPECT_FALSE(host.controls.back().text.has_value());

    // Beyond the system's limit, made one step at a time.
    ASSERT_EQ(chdir(deep.c_str()), 0);
    std::string deeper = deep;
    // Linux takes at most 4096 bytes in one path, closing null included, so the folders are made
    // by relative names of 200 characters from inside the one before.
    while (deeper.size() < 4300) {
        const std::string step(200, 'e');
        ASSERT_EQ(mkdir(step.c_str(), 0777), 0);
        ASSERT_EQ(chdir(step.c_str()), 0);
        deeper += "/" + step;
    }
    ASSERT_EQ(RunProgram({"touch", "far-down.c"}).exitCode, 0);
    // The whole path is handed over in one piece, although no single system call would accept it.
    ASSERT_EQ(SetDirectory(deeper.c_str()), 1);
    folder = deeper;
    items = List();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].fileName, "far-down.c");
    // The sandbox's removal takes no path this long.
    ASSERT_EQ(chdir(deep.c_str()), 0);
    EXPECT_EQ(RunProgram({"rm", "-rf", std::string(200, 'e')}, deep).exitCode, 0);
}

}  // namespace
}  // namespace quibel::test
