// The working-copy panel as a file panel in the real host: F5 into it and out
// of it, F6, F7 and F8 on its real files, each followed by what svn then says
// and by the panel's offer to add or remove; a change on disk shown without
// Ctrl+R.
#include <gtest/gtest.h>

#include <string>

#include "console_session.hpp"
#include "platform/files.hpp"

namespace {

using namespace quibel::console::test;

class WorkingCopyFilesE2E : public ConsoleE2E {
protected:
    void SetUp() override {
        ConsoleE2E::SetUp();
        ASSERT_TRUE(platform::MakeFolders(outside).ok());
        ASSERT_TRUE(platform::WriteFileAtomically(outside + "/brought.txt", "brought in\n").ok());
        session.Start(workingCopy);
        ASSERT_SCREEN(session, "README.txt");
        session.Type("svn:");
        session.Keys("Enter");
        ASSERT_SCREEN(session, "SVN:" + workingCopy);
        // The other panel shows a plain folder outside the working copy.
        session.Keys("Tab");
        session.Type("cd " + outside);
        session.Keys("Enter");
        ASSERT_SCREEN(session, outside + " ");
        session.Keys("Tab");
    }

    // The cursor onto the item whose name starts so (quick search), then keys.
    void OnItem(const std::string& name, const std::string& keys) {
        session.Keys("M-" + name.substr(0, 1));
        session.Type(name.substr(1));
        ASSERT_SCREEN(session, "Search: " + name);
        session.Keys(keys);
    }
    // svn status of one entry, its first column ("" for none).
    std::string StatusOf(const std::string& name) {
        const std::string line = Svn("status " + Quoted(workingCopy + "/" + name));
        return line.empty() ? "" : line.substr(0, 1);
    }
    // The panel's status column for a name, as drawn. svn runs after the
    // question has gone: the panel shows its end, so this is waited for
    // before svn is asked.
    bool PanelShows(const std::string& name, char letter) {
        // The status column is three wide: svn's two status columns and the out-of-date mark.
        const std::string cell = name + std::string(34 - name.size(), ' ') + "│" + letter + "  │";
        return session.WaitFor(cell);
    }

    std::string outside = folder / "outside";
};

TEST_F(WorkingCopyFilesE2E, CopyInOffersAddAndCopyOutLeavesTheWorkingCopyAlone) {
    session.Keys("Tab");
    OnItem("brought.txt", "F5");
    ASSERT_SCREEN(session, "Copy \"brought.txt\" to:");
    EXPECT_SCREEN(session, workingCopy + "/");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Add the new item brought.txt to svn?");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitUntilGone("Add the new item"));
    EXPECT_TRUE(PanelShows("brought.txt", 'A')) << session.Screen();
    EXPECT_EQ(StatusOf("brought.txt"), "A");

    // Out of the panel: a versioned file copied to the plain folder; nothing to offer.
    session.Keys("Tab");
    OnItem("main.c", "F5");
    ASSERT_SCREEN(session, "Copy \"main.c\" to:");
    EXPECT_SCREEN(session, outside + "/");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitUntilGone("Copy \"main.c\" to:"));
    EXPECT_SCREEN(session, "main.c ");
    EXPECT_EQ(platform::ReadWholeFile(outside + "/main.c").value(),
              platform::ReadWholeFile(workingCopy + "/main.c").value());
    EXPECT_EQ(StatusOf("main.c"), "");
    EXPECT_EQ(session.Screen().find("SVN: the folder changed"), std::string::npos);
}

TEST_F(WorkingCopyFilesE2E, DeleteOffersRemoveAndLeavingItKeepsItMissing) {
    OnItem("notes.txt", "F8");
    ASSERT_SCREEN(session, "\"notes.txt\"?");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Remove the deleted item notes.txt from svn?");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitUntilGone("Remove the deleted item"));
    EXPECT_TRUE(PanelShows("notes.txt", 'D')) << session.Screen();
    EXPECT_EQ(StatusOf("notes.txt"), "D");

    // Declined: svn keeps it missing, and the next readings do not ask again.
    OnItem("outdated.txt", "F8");
    ASSERT_SCREEN(session, "\"outdated.txt\"?");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Remove the deleted item outdated.txt from svn?");
    session.Keys("Right Enter");
    ASSERT_TRUE(session.WaitUntilGone("Remove the deleted item"));
    EXPECT_TRUE(PanelShows("outdated.txt", '!')) << session.Screen();
    EXPECT_EQ(StatusOf("outdated.txt"), "!");
    session.Keys("C-r");
    EXPECT_FALSE(session.WaitFor("SVN: the folder changed", std::chrono::milliseconds(1500)));
}

TEST_F(WorkingCopyFilesE2E, DeleteOfTheSelectionOffersRemoveOfEachAndUnselectsThem) {
    OnItem("notes.txt", "IC IC");  // notes.txt and outdated.txt
    ASSERT_SCREEN(session, " 2 selected ");
    session.Keys("F8");
    ASSERT_SCREEN(session, "2 items?");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Remove the 2 deleted items from svn?");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitUntilGone("SVN: the folder changed"));
    EXPECT_TRUE(PanelShows("outdated.txt", 'D')) << session.Screen();
    EXPECT_EQ(StatusOf("notes.txt"), "D");
    EXPECT_EQ(StatusOf("outdated.txt"), "D");
    EXPECT_EQ(session.Screen().find(" selected "), std::string::npos) << session.Screen();
}

TEST_F(WorkingCopyFilesE2E, RenameOffersBothAndMakeFolderOffersAdd) {
    OnItem("main.c", "S-F6");
    ASSERT_SCREEN(session, "Rename \"main.c\" to:");
    session.Type("program.c");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Add the new item program.c to svn?");
    EXPECT_SCREEN(session, "Remove the deleted item main.c from svn?");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitUntilGone("SVN: the folder changed"));
    EXPECT_TRUE(PanelShows("program.c", 'A')) << session.Screen();
    EXPECT_EQ(StatusOf("program.c"), "A");
    EXPECT_EQ(StatusOf("main.c"), "D");

    session.Keys("F7");
    ASSERT_SCREEN(session, "Create the folder:");
    session.Type("made/deeper");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Add the new item made to svn?");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitUntilGone("SVN: the folder changed"));
    EXPECT_TRUE(PanelShows("made", 'A')) << session.Screen();
    EXPECT_EQ(StatusOf("made"), "A");
    EXPECT_EQ(StatusOf("made/deeper"), "A");
}

TEST_F(WorkingCopyFilesE2E, MoveOutOffersRemove) {
    OnItem("notes.txt", "F6");
    ASSERT_SCREEN(session, "Rename or move \"notes.txt\" to:");
    EXPECT_SCREEN(session, outside + "/");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Remove the deleted item notes.txt from svn?");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitUntilGone("SVN: the folder changed"));
    EXPECT_TRUE(PanelShows("notes.txt", 'D')) << session.Screen();
    EXPECT_EQ(StatusOf("notes.txt"), "D");
    EXPECT_TRUE(platform::PathExists(outside + "/notes.txt"));
}

TEST_F(WorkingCopyFilesE2E, AChangeOnDiskShowsWithoutCtrlR) {
    ASSERT_TRUE(PanelShows("main.c", ' ')) << session.Screen();
    // A write from outside.
    ASSERT_TRUE(platform::WriteFileAtomically(workingCopy + "/main.c", "int main() { return 1; }\n").ok());
    EXPECT_TRUE(PanelShows("main.c", 'M')) << session.Screen();
    // An edit in the host's editor.
    OnItem("notes.txt", "F4");
    ASSERT_SCREEN(session, workingCopy + "/notes.txt");
    session.Keys("End");
    session.Type(" edited");
    session.Keys("F2 Escape");
    ASSERT_TRUE(session.WaitUntilGone(workingCopy + "/notes.txt "));
    EXPECT_TRUE(PanelShows("notes.txt", 'M')) << session.Screen();
    EXPECT_EQ(StatusOf("notes.txt"), "M");
    // Silent readings never ask: nothing came or went.
    EXPECT_EQ(session.Screen().find("SVN: the folder changed"), std::string::npos);
}

}  // namespace
