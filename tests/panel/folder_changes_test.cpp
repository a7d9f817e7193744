// What came into the panel's folder and what went from it between two
// listings (the host's own copy, move, make-folder and delete work on the
// panel's real files): offered to svn add and svn delete, never on a reading
// the host does unasked.
#include <gtest/gtest.h>

#include <string>

#include "panel_fixture.hpp"

namespace quibel::test {
namespace {

class FolderChangesTest : public PanelTest {
protected:
    std::string StatusLetter(const std::string& wc, const std::string& name) {
        const ProcessResult status = sandbox.Svn({"status", "--depth", "empty", "--", name}, wc);
        return status.out.empty() ? "" : status.out.substr(0, 1);
    }
    const MessageCall* LastMessage() const { return &host.messages.back(); }
};

TEST_F(FolderChangesTest, NewAndGoneEntriesAreOfferedAndRecordedAsSvnHasThemThen) {
    const std::string wc = MakeMixedWorkingCopy();
    const std::size_t shownBefore = host.messages.size();
    Open(wc);
    // The first listing has nothing to compare with: its unversioned entries are not offered.
    List();
    EXPECT_EQ(host.messages.size(), shownBefore);

    // A copy brought in files svn would read as options or peg revisions, and a folder.
    WriteFile(wc + "/-brought.c", "in\n");
    WriteFile(wc + "/at@3.c", "in\n");
    WriteFile(wc + "/folder/inside.c", "in\n");
    RemoveTree(wc + "/keep.c");
    RemoveTree(wc + "/sub");
    host.AnswerMessage(0);
    const std::vector<ListedItem> items = List();
    ASSERT_EQ(host.messages.size(), shownBefore + 1);
    EXPECT_EQ(LastMessage()->items,
              (std::vector<std::string>{"SVN: the folder changed", "Add the 3 new items to svn?",
                                        "Remove the 2 deleted items from svn?", "&Add and remove", "&Leave as it is"}));
    EXPECT_EQ(LastMessage()->buttonsNumber, 2);
    for (const char* name : {"-brought.c", "at@3.c@", "folder", "folder/inside.c"})
        EXPECT_EQ(StatusLetter(wc, name), "A") << name;
    for (const char* name : {"keep.c", "sub"}) EXPECT_EQ(StatusLetter(wc, name), "D") << name;
    // The items the host gets are read after svn recorded them.
    ASSERT_NE(Find(items, "-brought.c"), nullptr);
    EXPECT_EQ(Item(items, "-brought.c").description, "Added");
    ASSERT_NE(Find(items, "keep.c"), nullptr);
    EXPECT_EQ(Item(items, "keep.c").description, "Deleted");
    // Entries that were unversioned or missing before are not offered again.
    const std::size_t asked = host.messages.size();
    List();
    EXPECT_EQ(host.messages.size(), asked);
}

TEST_F(FolderChangesTest, LeftAsTheyAreTheyStayAndAreNotOfferedAgain) {
    const std::string wc = MakeMixedWorkingCopy();
    const std::size_t shownBefore = host.messages.size();
    Open(wc);
    List();
    WriteFile(wc + "/brought.c", "in\n");
    host.AnswerMessage(1);
    List();
    ASSERT_EQ(host.messages.size(), shownBefore + 1);
    EXPECT_EQ(LastMessage()->items.at(1), "Add the new item brought.c to svn?");
    EXPECT_EQ(StatusLetter(wc, "brought.c"), "?");
    RemoveTree(wc + "/lib.c");
    List();  // Esc: left too
    EXPECT_EQ(LastMessage()->items.at(1), "Remove the deleted item lib.c from svn?");
    EXPECT_EQ(StatusLetter(wc, "lib.c"), "!");
    const std::size_t asked = host.messages.size();
    List();
    EXPECT_EQ(host.messages.size(), asked);
}

// The host reads the panel unasked (its watcher saw a change on disk) or for
// its search with these: nothing is shown, and the next asked-for reading
// compares with what those saw.
TEST_F(FolderChangesTest, ReadingsTheHostDoesUnaskedNeverOffer) {
    const std::string wc = MakeMixedWorkingCopy();
    const std::size_t shownBefore = host.messages.size();
    Open(wc);
    List();
    for (int opMode : {far::OPM_SILENT, far::OPM_FIND}) {
        WriteFile(wc + "/made-" + std::to_string(opMode) + ".c", "in\n");
        List(opMode);
    }
    RemoveTree(wc + "/lib.c");
    List(far::OPM_SILENT);
    List();
    EXPECT_EQ(host.messages.size(), shownBefore);
    EXPECT_EQ(StatusLetter(wc, "made-1.c"), "?");
    EXPECT_EQ(StatusLetter(wc, "lib.c"), "!");
}

// Another folder is another comparison: what it holds is not new.
TEST_F(FolderChangesTest, AnotherFolderIsNotComparedWithTheLast) {
    const std::string wc = MakeMixedWorkingCopy();
    const std::size_t shownBefore = host.messages.size();
    Open(wc);
    List();
    ASSERT_EQ(SetDirectory("sub"), 1);
    folder = wc + "/sub";
    List();  // sub holds the unversioned extra.c
    EXPECT_EQ(host.messages.size(), shownBefore);
}

}  // namespace
}  // namespace quibel::test
