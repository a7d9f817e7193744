// Ignore and Unignore: svn:ignore of the item's folder, one pattern a line,
// each once; the last pattern removed takes the property with it.
#include "operations/ignore.hpp"
#include "svn/ignore_rules.hpp"
#include "tests/newops/newops_fixture.hpp"

namespace quibel::test {
namespace {

// Positions of the two choices in the dialog's item array. Answer writes through them and the
// tests read the recorded dialogs through them, so an item inserted ahead of them in the dialog
// shifts both.
constexpr int kByName = 1, kByExtension = 2;

class IgnoreTest : public NewOpsTest {
protected:
    void SetUp() override {
        NewOpsTest::SetUp();
        MakeWorkingCopy({{"sub/keep.txt", "k\n"}});
        // Between them the names hold a space, the glob characters [ ] and *, a leading dash that
        // looks like an option, an @ that svn takes for a peg revision, UTF-8 bytes and a
        // subfolder.
        for (const char* name : {"build.log", "my file.o", "a[1]*.txt", "-x@y", "n\xc3\xb6n.tmp", "sub/out.log"})
            WriteFile(Wc(name), "unversioned\n");
    }

    // Queues the answer to the next dialog, so it has to come before the ChangeIgnore call that
    // opens it. The two choices exclude each other, hence both flags are written.
    void Answer(int button, int choice = kByName) {
        host.AnswerDialog(button, [choice](std::span<far::FarDialogItem> items) {
            items[kByName].Selected = choice == kByName;
            items[kByExtension].Selected = choice == kByExtension;
        });
    }
};

TEST_F(IgnoreTest, EachNameBecomesAPatternThatMatchesOnlyItAndSvnThenIgnoresIt) {
    Answer(kDialogOk);
    ChangeIgnore(IgnoreChange::Add, Shown(), {"a[1]*.txt", "-x@y", "n\xc3\xb6n.tmp", "sub/out.log"});
    // An opening bracket becomes [[] and a star becomes [*], while the closing bracket can stay
    // because no set is open before it: a[1]*.txt turns into a[[]1][*].txt.
    EXPECT_EQ(Property("svn:ignore", wc), "a[[]1][*].txt\n-x@y\nn\xc3\xb6n.tmp\n");
    // One call writes to two folders: svn matches a pattern against the names directly inside the
    // folder that has the property, so sub gets out.log without its path.
    EXPECT_EQ(Property("svn:ignore", Wc("sub")), "out.log\n");
    const std::string status = Status();
    // my file.o is unversioned too but is not listed, since *.o is among svn's default global
    // ignores.
    EXPECT_EQ(status.find("?"), status.find("?       build.log")) << status;  // the only one left
    EXPECT_EQ(status.find("a[1]"), std::string::npos) << status;
}

TEST_F(IgnoreTest, IgnoringTwiceAddsThePatternOnceAndSaysSo) {
    Answer(kDialogOk, kByExtension);
    ChangeIgnore(IgnoreChange::Add, Shown(), {"build.log"});
    Answer(kDialogOk, kByExtension);
    ChangeIgnore(IgnoreChange::Add, Shown(), {"build.log"});
    EXPECT_EQ(Property("svn:ignore", wc), "*.log\n");
    // A single text after two calls shows that the first one added its pattern without a message.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Subversion\n*.log is already in svn:ignore of .."});
    ASSERT_FALSE(host.dialogs.empty());
    EXPECT_STREQ(host.dialogs[0].before[kByExtension].Data, "&Extension: *.log");
}

TEST_F(IgnoreTest, UnignoreKeepsTheOtherPatternsAndTheLastOneRemovesTheProperty) {
    sandbox.Svn({"propset", "svn:ignore", "build.log\n*.o\n", wc});
    Answer(kDialogOk);
    ChangeIgnore(IgnoreChange::Remove, Shown(), {"build.log"});
    EXPECT_EQ(Property("svn:ignore", wc), "*.o\n");
    Answer(kDialogOk, kByExtension);
    ChangeIgnore(IgnoreChange::Remove, Shown(), {"my file.o"});
    // Property returns "" for an unset property and for an empty value alike; proplist printing
    // nothing shows that the property itself is gone.
    EXPECT_EQ(sandbox.Svn({"proplist", wc}).out, "");
    Answer(kDialogOk);
    ChangeIgnore(IgnoreChange::Remove, Shown(), {"build.log"});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Subversion\nbuild.log is not in svn:ignore of .."});
}

// The pattern written for a name holding a backslash, a star, a bracket or a
// question mark is one svn itself matches to that name alone.
TEST_F(IgnoreTest, AwkwardNamesBecomePatternsSvnMatches) {
    const std::vector<std::string> names = {"a\\b.txt", "x*y", "q?.c", "[z].c", "back\\[1]"};
    for (const std::string& name : names) WriteFile(Wc(name), "x\n");
    // If the backslash of a\b.txt went into the pattern unescaped, the pattern would match this
    // file instead.
    WriteFile(Wc("ab.txt"), "not ignored\n");
    Answer(kDialogOk);
    ChangeIgnore(IgnoreChange::Add, Shown(), names);
    // Without --no-ignore an ignored item is just absent from the status; with it svn marks the
    // item I, which proves that the pattern matched.
    const std::string status = sandbox.Svn({"status", "--no-ignore"}, wc).out;
    for (const std::string& name : names) {
        EXPECT_NE(status.find("I       " + name + "\n"), std::string::npos) << name << "\n" << status;
        EXPECT_TRUE(MatchesGlob(LiteralPattern(name), name)) << name;
    }
    EXPECT_NE(status.find("?       ab.txt\n"), std::string::npos) << status;
}

// Unignore proposes the pattern that ignores the item: its extension's, or
// another that matches it, and removes that one.
TEST_F(IgnoreTest, UnignoreProposesThePatternThatMatches) {
    sandbox.Svn({"propset", "svn:ignore", "*.log\nmy*\n", wc});
    // No item is touched, so the preselected proposal is what gets removed. For build.log that is
    // *.log; for my file.o below there is no *.o line, so my* is offered in the place of the name.
    host.AnswerDialog(kDialogOk);
    ChangeIgnore(IgnoreChange::Remove, Shown(), {"build.log"});
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].before[kByExtension].Selected, 1);
    EXPECT_EQ(Property("svn:ignore", wc), "my*\n");
    host.AnswerDialog(kDialogOk);
    ChangeIgnore(IgnoreChange::Remove, Shown(), {"my file.o"});
    ASSERT_EQ(host.dialogs.size(), 2u);
    EXPECT_STREQ(host.dialogs[1].before[kByName].Data, "&Name: my*");
    EXPECT_EQ(host.dialogs[1].before[kByName].Selected, 1);
    EXPECT_EQ(sandbox.Svn({"proplist", wc}).out, "");
    EXPECT_TRUE(host.messages.empty());
}

TEST(IgnorePatterns, MatchAsSvnDoes) {
    // A backslash escapes inside a set as well. Taken as an ordinary character it would make \-c
    // in [a\-c]- a range from 0x5C to 0x63, which holds b (0x62), and a[\]b would match a\b; both
    // rows expect false. A closing bracket right after the opening one is a member of the set, so
    // []] matches ].
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"*.log", "build.log", true},
        {"*.log", "build.logs", false},
        {"b?ild", "build", true},
        {"[a-c]x", "bx", true},
        {"[!a-c]x", "bx", false},
        {"[^a-c]x", "dx", true},
        {"a\\*b", "a*b", true},
        {"a\\*b", "axb", false},
        {"a[\\]b", "a\\b", false},
        {"[]]", "]", true},
        {"a[b", "a[b", true},  // a set never closed is a bracket
        {"[a\\-c]-", "b-", false},
        {"*", "", true},
        {"", "x", false},
    };
    for (const auto& [pattern, name, matches] : cases)
        EXPECT_EQ(MatchesGlob(pattern, name), matches) << pattern << " " << name;
}

TEST_F(IgnoreTest, CancelAndEscChangeNothing) {
    Answer(kDialogCancel);
    ChangeIgnore(IgnoreChange::Add, Shown(), {"build.log"});
    // -1 is what the host returns for a dialog left with Esc, as opposed to the index of a pressed
    // button.
    host.AnswerDialog(-1);
    ChangeIgnore(IgnoreChange::Add, Shown(), {"build.log"});
    EXPECT_EQ(sandbox.Svn({"proplist", wc}).out, "");
    // The commands run through sandbox.Svn are not recorded here, so the proplist just above does
    // not disturb the check.
    EXPECT_TRUE(host.runningDialogs.empty()) << "svn ran";
    EXPECT_TRUE(host.messages.empty());
}

// svn:ignore holds one pattern a line: a name with a line break in it cannot
// be one, and the names beside it are not ignored either.
TEST_F(IgnoreTest, ANameWithALineBreakIsRefusedWithTheOthers) {
    for (const char* odd : {"two\nlines.log", "cr\r.log"}) {
        SCOPED_TRACE(odd);
        WriteFile(Wc(odd), "unversioned\n");
        host.messages.clear();
        // No dialog answer is queued: the refusal has to come before the dialog opens. build.log
        // is a valid name and goes along to show that the call does not ignore part of its list.
        ChangeIgnore(IgnoreChange::Add, Shown(), {"build.log", odd});
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].flags & far::FMSG_WARNING, far::FMSG_WARNING);
    }
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_TRUE(host.runningDialogs.empty()) << "svn ran";
    EXPECT_EQ(sandbox.Svn({"proplist", wc}).out, "");
}

TEST_F(IgnoreTest, ANameWithoutExtensionOffersOnlyItsName) {
    WriteFile(Wc("Makefile"), "all:\n");
    // The answer deselects the name and picks the disabled extension, yet the pattern written
    // below has to be the name.
    host.AnswerDialog(kDialogOk, [](std::span<far::FarDialogItem> items) {
        items[kByName].Selected = 0;
        items[kByExtension].Selected = 1;  // greyed out: a host would not let it be chosen
    });
    ChangeIgnore(IgnoreChange::Add, Shown(), {"Makefile"});
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_NE(host.dialogs[0].before[kByExtension].Flags & far::DIF_DISABLE, 0u);
    EXPECT_EQ(Property("svn:ignore", wc), "Makefile\n");
}

}  // namespace
}  // namespace quibel::test
