// The Branches submenu in the console host: the properties panel of a folder,
// a property added from the name history and deleted again, and a switch.
#include "tests/e2e/console_session.hpp"

namespace quibel::console::test {
namespace {

class BranchesE2E : public ConsoleE2E {
protected:
    // The host on the working copy, the Branches submenu open on the folder "docs".
    void OpenBranchesOnDocs() {
        session.Start(workingCopy);
        ASSERT_SCREEN(session, "README.txt");
        session.Keys("Down Down");  // past .svn, the folder "docs"
        OpenOperationsMenu();
        session.Keys("b");
        ASSERT_SCREEN(session, "SVN: Branches");
    }
};

TEST_F(BranchesE2E, APropertyAddedFromTheNameHistoryShowsInThePanelAndGoesWithF8) {
    ASSERT_NO_FATAL_FAILURE(OpenBranchesOnDocs());
    session.Keys("p");
    ASSERT_SCREEN(session, "SVN properties: docs");
    session.Keys("F7");
    ASSERT_SCREEN(session, "Add a property");
    session.Keys("C-Down");
    ASSERT_SCREEN(session, "svn:global-ignores");
    session.Keys("Down Down Down Down Down Down Enter");  // svn:ignore
    session.Keys("Tab");
    session.Type("*.tmp");
    session.Keys("Enter");  // Recursively left off: on the folder alone
    EXPECT_SCREEN(session, "║A│svn:ignore");
    EXPECT_EQ(Svn("propget --no-newline svn:ignore " + workingCopy + "/docs"), "*.tmp\n");

    session.Keys("Down F8");
    ASSERT_SCREEN(session, "Delete the property svn:ignore of docs?");
    session.Keys("Enter");
    EXPECT_TRUE(session.WaitUntilGone("svn:ignore")) << session.Screen();
    EXPECT_EQ(Svn("proplist " + workingCopy + "/docs"), "");
    session.Keys("Home Enter");
    EXPECT_TRUE(session.WaitUntilGone("SVN properties")) << session.Screen();
    EXPECT_SCREEN(session, "README.txt");
}

TEST_F(BranchesE2E, SwitchProposesTheCurrentUrlAndASwitchedFolderShowsS) {
    const std::string docs = Svn("info --show-item url --no-newline " + workingCopy + "/docs");
    Svn("copy -m branch " + docs + " " + docs + "2");
    ASSERT_NO_FATAL_FAILURE(OpenBranchesOnDocs());
    session.Keys("s");
    // The field shows the end of the current URL.
    ASSERT_SCREEN(session, "URL (^/ is the repository's root):");
    ASSERT_SCREEN(session, "demo/repository/docs ");
    session.Keys("End");
    session.Type("2");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Switch docs to");
    session.Keys("Enter");
    EXPECT_SCREEN(session, "At revision");
    EXPECT_EQ(Svn("info --show-item url --no-newline " + workingCopy + "/docs"), docs + "2");
    session.Keys("Escape");
    ASSERT_TRUE(session.WaitUntilGone("SVN switch")) << session.Screen();
    session.Type("svn:");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "SVN:" + workingCopy);
    ASSERT_SCREEN(session, "│S  │");
    const std::string screen = session.Screen();
    const std::size_t line = screen.find("║docs ");
    ASSERT_NE(line, std::string::npos) << screen;
    EXPECT_EQ(screen.substr(line, screen.find('\n', line) - line).find("│S  │") != std::string::npos, true) << screen;
}

}  // namespace
}  // namespace quibel::console::test
