// Drives quibel-console inside a private tmux server (console_session.hpp).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "console_session.hpp"
#include "platform/files.hpp"

namespace {

using namespace std::chrono_literals;
using namespace quibel::console::test;

// Polls for a file the console's shell makes, for at most limit.
bool WaitForFile(const std::string& path, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (platform::PathExists(path)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// --- The host by itself -------------------------------------------------------------

TEST_F(ConsoleE2E, ShowsTheFolderAndRunsTheCommandLineThroughTheShell) {
    session.Start(workingCopy);
    ASSERT_SCREEN(session, "README.txt");
    EXPECT_SCREEN(session, "unversioned.txt");
    session.Type("echo made > made-by-shell.txt");
    session.Keys("Enter");
    ASSERT_TRUE(WaitForFile(workingCopy + "/made-by-shell.txt")) << session.Screen();
    // The typed line holds the name too, and so does the terminal's own screen,
    // where the shell's line is echoed while it runs: the panels count once
    // neither shows.
    ASSERT_TRUE(session.WaitUntilGone("echo made"));
    // The panels come back at once, read again.
    EXPECT_SCREEN(session, "made-by-shell.txt");
    session.Quit();
    EXPECT_FALSE(session.Running());
}

TEST_F(ConsoleE2E, EditorSavesTheTextAndTheViewerShowsIt) {
    (void)platform::MakeFolder(folder / "edit");
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "edit/only.txt", "old line\n").ok());
    session.Start(folder / "edit");
    ASSERT_SCREEN(session, "only.txt");
    session.Keys("Down F4");
    ASSERT_SCREEN(session, "old line");
    session.Type("new ");
    session.Keys("F2");
    EXPECT_SCREEN(session, "Saved");
    session.Keys("Escape");
    ASSERT_TRUE(session.WaitUntilGone("Line 1/1"));
    EXPECT_EQ(platform::ReadWholeFile(folder / "edit/only.txt").value(), "new old line\n");
    session.Keys("F3");
    EXPECT_SCREEN(session, "View: ");
    EXPECT_SCREEN(session, "new old line");
    session.Keys("Escape");
    // Esc on a changed text asks first; the text stays while the user decides.
    session.Keys("F4");
    ASSERT_SCREEN(session, "new old line");
    session.Type("x");
    session.Keys("Escape");
    ASSERT_SCREEN(session, "has been modified");
    session.Keys("e");
    EXPECT_TRUE(session.WaitUntilGone("has been modified"));
    EXPECT_SCREEN(session, "xnew old line");
}

TEST_F(ConsoleE2E, CtrlEnterPutsTheNameOnTheCommandLineThroughEachForm) {
    (void)platform::MakeFolder(folder / "names");
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "names/first.txt", "1").ok());
    session.Start(folder / "names");
    ASSERT_SCREEN(session, "first.txt");
    session.Keys("Down");
    session.Keys("C-j");                      // the fallback every terminal sends
    EXPECT_SCREEN(session, "$ first.txt\n");  // capture-pane drops the trailing blank
    session.Keys("C-x Enter");                // the prefix fallback
    EXPECT_SCREEN(session, "$ first.txt first.txt\n");
    session.Bytes("1b 5b 32 37 3b 35 3b 31 33 7e");  // modifyOtherKeys: CSI 27;5;13~
    EXPECT_SCREEN(session, "$ first.txt first.txt first.txt\n");
}

TEST_F(ConsoleE2E, APluginsFolderWithBrokenFilesIsReportedAndTheHostGoesOn) {
    (void)platform::MakeFolder(folder / "plugins");
    (void)platform::MakeFolder(folder / "plugins/junk");
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "plugins/junk/junk.so", "not a library").ok());
    session.Start(workingCopy, folder / "plugins");
    ASSERT_SCREEN(session, "not a plugin");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "README.txt");
    session.Keys("F11");
    EXPECT_SCREEN(session, "No plugin is loaded");
    session.Keys("Enter");
    EXPECT_TRUE(session.Running());
}

// --- With the plugin's operations ---------------------------------------------------------

TEST_F(ConsoleE2E, LogFromThePluginsMenuShowsTheRealLogLockedInTheEditor) {
    ShowTheLog();
    EXPECT_SCREEN(session, "Import the demo project");
    EXPECT_SCREEN(session, "Add a third line to the notes");
    session.Type("x");  // the posted Ctrl+L locked the text
    EXPECT_SCREEN(session, "locked");
    session.Keys("Escape");
    EXPECT_TRUE(session.WaitUntilGone("SVN log"));
}

TEST_F(ConsoleE2E, BrowseShowsTheStatusLettersAndShiftEscLeavesThroughItsFallback) {
    session.Start(workingCopy);
    ASSERT_SCREEN(session, "README.txt");
    OpenOperationsMenu();
    session.Keys("w");
    ASSERT_SCREEN(session, "SVN:" + workingCopy);
    const std::string screen = session.Screen();
    for (const char* line : {"README.txt", "added.txt", "conflict.txt", "unversioned.txt"})
        EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
    // The status column: M, A, C and ? for the demo's files.
    for (const char* letter : {"│M", "│A", "│C", "│?"})
        EXPECT_NE(screen.find(letter), std::string::npos) << letter << "\n" << screen;
    session.Keys("C-x Escape");
    EXPECT_TRUE(session.WaitUntilGone("SVN:")) << session.Screen();
    EXPECT_SCREEN(session, "README.txt");
}

TEST_F(ConsoleE2E, RereadingTheWorkingCopyPanelShowsNewFiles) {
    session.Start(workingCopy);
    ASSERT_SCREEN(session, "README.txt");
    session.Type("svn:");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "SVN:" + workingCopy);
    // svn runs under the running dialog while the panel still shows the old
    // listing, which the dialog's redraws must keep drawing safely.
    ASSERT_TRUE(platform::File::CreateExclusive(workingCopy + "/fresh.txt").ok());
    session.Keys("Down Down C-r");
    EXPECT_SCREEN(session, "fresh.txt");
    EXPECT_TRUE(session.Running()) << session.Screen();
    session.Keys("C-r");
    EXPECT_SCREEN(session, "fresh.txt");
    EXPECT_TRUE(session.Running()) << session.Screen();
}

TEST_F(ConsoleE2E, TheCommandLinePrefixOpensThePanelAndCtrlEnterWorksInIt) {
    session.Start(workingCopy);
    ASSERT_SCREEN(session, "README.txt");
    session.Type("svn:");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "SVN:" + workingCopy);
    // The cursor on "docs": the plugin's Ctrl+Enter puts its bare name on the line.
    session.Keys("Down C-j");
    EXPECT_SCREEN(session, "$ docs\n");
}

TEST_F(ConsoleE2E, CommitWithATypedMessageReachesTheRepository) {
    session.Start(workingCopy);
    ASSERT_SCREEN(session, "README.txt");
    // The conflict blocks a commit: resolve it first from the shell.
    session.Type("svn resolve --accept working conflict.txt");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "README.txt");
    OpenOperationsMenu();
    session.Keys("c");
    ASSERT_SCREEN(session, "SVN commit message");
    session.Type("Commit typed in the console host");
    session.Keys("F2");
    EXPECT_SCREEN(session, "Saved");
    session.Keys("Escape");
    ASSERT_SCREEN(session, "Commit the whole folder");  // the confirmation
    session.Keys("Enter");
    ASSERT_SCREEN(session, "SVN commit");
    EXPECT_SCREEN(session, "Committed revision");
    session.Keys("Escape");
    const std::string log = Svn("log -l 1 " + Quoted("file://" + folder / "demo/repository"));
    EXPECT_NE(log.find("Commit typed in the console host"), std::string::npos) << log;
    EXPECT_EQ(log.find("This line, and those below"), std::string::npos) << log;
}

TEST_F(ConsoleE2E, ACheckoutDialogKeepsItsUrlHistoryAcrossTwoRuns) {
    const std::string url = "file://" + folder / "demo/repository";
    session.Start(workingCopy);
    ASSERT_SCREEN(session, "README.txt");
    OpenOperationsMenu();
    session.Keys("o");
    ASSERT_SCREEN(session, "Subversion Repository URL:");
    session.Type(url);
    session.Keys("Tab");  // from the URL to the destination field
    session.Type("second-checkout");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "SVN checkout");
    session.Keys("Escape");
    ASSERT_TRUE(session.WaitUntilGone("SVN checkout"));
    EXPECT_TRUE(platform::IsDirectory(workingCopy + "/second-checkout/.svn"));
    session.Quit();
    ASSERT_FALSE(session.Running());

    ConsoleSession again(folder);
    again.Start(workingCopy);
    ASSERT_SCREEN(again, "README.txt");
    again.Keys("F11");
    ASSERT_SCREEN(again, "Quibel: Subversion");
    again.Keys("Enter");
    ASSERT_SCREEN(again, "SVN: the whole folder");
    again.Keys("o");
    ASSERT_SCREEN(again, "Subversion Repository URL:");
    EXPECT_SCREEN(again, url);
}

}  // namespace
