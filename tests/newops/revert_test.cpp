// Revert: the confirmation lists every change and how it is changed, the
// whole folder goes in one command, unversioned files stay.
#include "operations/revert.hpp"
#include "platform/files.hpp"
#include "tests/newops/newops_fixture.hpp"

namespace quibel::test {
namespace {

// Button numbers in the revert confirmation, as given to the host's AnswerMessage.
constexpr int kOk = 0, kCancel = 1;

// Fixture whose file names are awkward on a command line: a space, an @, a leading dash and a
// non-ASCII letter. A test makes its changes, scripts the answer to the confirmation, calls
// RevertChanges directly and then compares the box and svn's status.
class RevertTest : public NewOpsTest {
protected:
    void SetUp() override {
        NewOpsTest::SetUp();
        MakeWorkingCopy({{"my file.txt", "1\n"},
                         {"at@x", "1\n"},
                         {"-dash", "1\n"},
                         {"n\xc3\xb6n", "1\n"},
                         {"sub/s.txt", "1\n"},
                         {"gone.txt", "1\n"}});
    }

    // One change of each kind, and an unversioned file.
    void ChangeEveryWay() {
        WriteFile(Wc("my file.txt"), "changed\n");
        // The @ at the end is needed: svn takes what follows the last @ of a path as a peg
        // revision, so without it the name would be read as "at" with the revision x.
        sandbox.Svn({"delete", "-q", Wc("at@x@")});
        WriteFile(Wc("added.txt"), "new\n");
        sandbox.Svn({"add", "-q", Wc("added.txt")});
        sandbox.Svn({"propset", "-q", "colour", "blue", Wc("-dash")});
        sandbox.Svn({"copy", "-q", Wc("sub"), Wc("sub copy")});  // added with history
        WriteFile(Wc("unversioned.txt"), "mine\n");
    }

    static std::string FirstLines(const std::string& text, int count) {
        std::size_t end = 0;
        // Goes from one line break to the next, starting one past the last except in the first
        // round. For "a\nb\nc" and a count of 2, end becomes 1, then 3, and the result is "a\nb".
        // With too few line breaks end is npos and the whole text is returned.
        for (int i = 0; i < count && end != std::string::npos; ++i) end = text.find('\n', end + (i ? 1 : 0));
        return text.substr(0, end);
    }

    std::string Confirmation() const {
        EXPECT_EQ(host.messages.size(), 1u);
        // The check above does not stop the function, so an empty list has to be handled before
        // the first message is read.
        return host.messages.empty() ? "" : host.messages[0].items[0];
    }
};

TEST_F(RevertTest, TheWholeFolderAfterAConfirmationThatNamesItAndEveryChange) {
    ChangeEveryWay();
    // Removed from the disk without telling svn, so it counts as missing, not deleted. It is the
    // sixth change, after the five of ChangeEveryWay.
    ASSERT_TRUE(platform::RemoveFile(Wc("gone.txt")));
    host.AnswerMessage(kOk);
    // An empty list of names stands for the whole folder.
    RevertChanges(Shown(), {});
    EXPECT_EQ(Confirmation(),
              "Revert\nRevert all 6 change(s) in the whole folder wc?\n"
              "properties  -dash\n"
              "added       added.txt\n"
              "deleted     at@x\n"
              "missing     gone.txt\n"
              "modified    my file.txt\n"
              "added       sub copy\n"
              "sub copy is a copy added here: reverting removes the folder and everything in it from the disk.\n");
    EXPECT_EQ(ReadFile(Wc("gone.txt")), "1\n");
    // svn takes an unchanged copy away with its history; an added file stays
    // as an unversioned one, like every file the user had.
    EXPECT_EQ(Status(), "?       added.txt\n?       unversioned.txt\n");
    EXPECT_FALSE(platform::PathExists(Wc("sub copy")));
    EXPECT_EQ(ReadFile(Wc("unversioned.txt")), "mine\n");
}

TEST_F(RevertTest, SelectedItemsAndAFolderWithItsChanges) {
    ChangeEveryWay();
    WriteFile(Wc("sub/s.txt"), "changed\n");
    WriteFile(Wc("n\xc3\xb6n"), "changed\n");
    host.AnswerMessage(kOk);
    // The changes are listed in the order of the selection, where the whole folder is listed by
    // name. The folder sub is replaced by the one change in it, sub/s.txt. Things not selected,
    // such as added.txt and the copy, keep their state.
    RevertChanges(Shown(), {"my file.txt", "at@x", "-dash", "n\xc3\xb6n", "sub"});
    EXPECT_EQ(Confirmation(),
              "Revert\nRevert 5 change(s)?\n"
              "modified    my file.txt\n"
              "deleted     at@x\n"
              "properties  -dash\n"
              "modified    n\xc3\xb6n\n"
              "modified    sub/s.txt\n");
    EXPECT_EQ(Status(), "A       added.txt\nA  +    sub copy\n?       unversioned.txt\n");
}

TEST_F(RevertTest, CancelAndNothingToRevertRunNoRevert) {
    ChangeEveryWay();
    const std::string before = Status();
    host.AnswerMessage(kCancel);
    RevertChanges(Shown(), {"my file.txt"});
    // -1 closes the box without a button, which has to count as a refusal just like Cancel.
    host.AnswerMessage(-1);
    RevertChanges(Shown(), {});
    EXPECT_EQ(Status(), before);
    // Drops the two confirmations, so that the comparison below sees only the message of the next
    // call.
    host.messages.clear();
    RevertChanges(Shown(), {"n\xc3\xb6n", "unversioned.txt"});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Revert\nNothing to revert: no changes here."});
    EXPECT_EQ(Status(), before);
}

TEST_F(RevertTest, AThousandChangesRevertInOneCommand) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 1000; ++i) files.emplace_back("many/f" + std::to_string(i) + ".txt", "1\n");
    const std::string bigUrl = sandbox.CreateRepository("big", files);
    const std::string big = sandbox.Checkout(bigUrl, "big-wc");
    for (const auto& file : files) WriteFile(big + "/" + file.first, "2\n");
    ShowFolder(big + "/many");
    host.AnswerMessage(kOk);
    RevertChanges(Shown(), {});
    // Compares just the heading, as the list that follows is long; the next check shows that it is
    // cut short with a line of dots.
    EXPECT_EQ(FirstLines(Confirmation(), 2), "Revert\nRevert all 1000 change(s) in the whole folder many?");
    EXPECT_NE(Confirmation().find("\n...\n"), std::string::npos);
    EXPECT_EQ(host.runningDialogs.size(), 2u);  // the status, then one revert
    EXPECT_EQ(Status(big), "");
}

}  // namespace
}  // namespace quibel::test
