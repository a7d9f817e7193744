// The repository panel in the real console host: opened with svn:URL, F3 on
// a file, F5 exporting into the file panel opposite.
#include "console_session.hpp"

namespace quibel::console::test {
namespace {

class RepositoryE2E : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string import = folder / "import";
        ASSERT_EQ(
            Shell("mkdir -p " + Quoted(import + "/trunk/docs") + " " + Quoted(import + "/tags") +
                  " && printf 'first line\\nsecond line\\n' > " + Quoted(import + "/trunk/a b.txt") +
                  " && printf 'read me\\n' > " + Quoted(import + "/trunk/docs/readme.txt") + " && svnadmin create " +
                  Quoted(folder / "repo") + " && svn import -q -m start " + Quoted(import) + " " + Quoted(url)),
            0);
        ASSERT_EQ(Shell("mkdir -p " + Quoted(out)), 0);
    }

    TempFolder folder;
    ConsoleSession session{folder};
    std::string url = "file://" + (folder / "repo");
    std::string out = folder / "out";
};

TEST_F(RepositoryE2E, SvnUrlListsTheRepositoryF3ViewsAFileAndF5ExportsIntoTheFilePanel) {
    session.Start(out);
    // Keys typed before the host has the terminal would reach it as the
    // terminal's cooked mode made them (Enter as a line feed).
    ASSERT_SCREEN(session, "1Help");
    session.Type("svn:" + url + "/trunk");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "SVN " + url + "/trunk@HEAD");
    EXPECT_SCREEN(session, "docs");
    EXPECT_SCREEN(session, "a b.txt");
    // "..", docs, then a b.txt.
    session.Keys("Home Down Down F3");
    ASSERT_SCREEN(session, "second line");
    EXPECT_SCREEN(session, url + "/trunk/a%20b.txt@HEAD");
    session.Keys("Escape");
    ASSERT_TRUE(session.WaitUntilGone("second line")) << session.Screen();
    // F5 offers the file panel's folder; Enter exports there.
    session.Keys("F5");
    ASSERT_SCREEN(session, out);
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitFor("a b.txt")) << session.Screen();
    auto copied = platform::ReadWholeFile(out + "/a b.txt");
    for (int i = 0; i < 100 && !copied; ++i) {
        std::this_thread::sleep_for(50ms);
        copied = platform::ReadWholeFile(out + "/a b.txt");
    }
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied.value(), "first line\nsecond line\n");
    // Into docs at the same revision, and .. back up.
    session.Keys("Home Down Enter");
    ASSERT_SCREEN(session, "SVN " + url + "/trunk/docs@HEAD");
    EXPECT_SCREEN(session, "readme.txt");
    EXPECT_TRUE(session.Running());
}

}  // namespace
}  // namespace quibel::console::test
