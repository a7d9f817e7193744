// The history panel in the real console host: opened with svn:log, a
// revision opened with Enter, F3 on a changed file, ".." back, End for more.
#include "console_session.hpp"
#include "tests/support/history_repository.hpp"

namespace quibel::console::test {
namespace {

class HistoryE2E : public ::testing::Test {
protected:
    void SetUp() override {
        quibel::test::LoadRepository(folder / "repo", quibel::test::SuiteHistory());
        workingCopy = folder / "wc";
        ASSERT_EQ(
            Shell("svn checkout -q " + Quoted("file://" + (folder / "repo") + "/trunk") + " " + Quoted(workingCopy)),
            0);
    }

    TempFolder folder;
    ConsoleSession session{folder};
    std::string workingCopy;
};

TEST_F(HistoryE2E, SvnLogOpensTheHistoryEnterAndF3ShowARevisionAndDotsGoBack) {
    session.Start(workingCopy);
    ASSERT_SCREEN(session, "merge.txt");
    session.Type("svn:log .");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "/wc: r250 to r151, more below");
    EXPECT_SCREEN(session, "change 250");
    EXPECT_SCREEN(session, "carol");
    // r248, its one changed path, and that path's change in the viewer.
    session.Keys("Down Down Enter");
    ASSERT_SCREEN(session, "History " + workingCopy + ": r248");
    ASSERT_SCREEN(session, "/trunk/a.txt");
    session.Keys("Down F3");
    ASSERT_SCREEN(session, "/trunk/a.txt r248");
    EXPECT_SCREEN(session, "+line 248");
    session.Keys("Escape");
    ASSERT_TRUE(session.WaitUntilGone("+line 248")) << session.Screen();
    // ".." goes back with the cursor on r248: its message on the status line.
    session.Keys("Up Enter");
    ASSERT_SCREEN(session, "r250 to r151, more below");
    EXPECT_SCREEN(session, "║change 248 ");
    // End reads the next hundred (trunk did not change in r100).
    session.Keys("End");
    EXPECT_SCREEN(session, "r250 to r50, more below");
    EXPECT_SCREEN(session, "║change 50 ");
    EXPECT_TRUE(session.Running());
}

TEST_F(HistoryE2E, TheWorkingCopyPanelsF3MenuShowsAFilesHistoryOverItAndDotsComeBack) {
    session.Start(workingCopy);
    ASSERT_SCREEN(session, "merge.txt");
    session.Type("svn:");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "SVN:" + workingCopy);
    // "..", the folder newdir, then a.txt, copied.txt, merge.txt.
    session.Keys("Home Down Down Down Down F3");
    ASSERT_SCREEN(session, "History merge.txt");
    session.Keys("h");
    ASSERT_SCREEN(session, "merge.txt: r200 to r1");
    EXPECT_SCREEN(session, "change 200");
    session.Keys("Home Enter");
    EXPECT_SCREEN(session, "SVN:" + workingCopy);
    EXPECT_TRUE(session.WaitUntilGone("r200 to r1")) << session.Screen();
}

}  // namespace
}  // namespace quibel::console::test
