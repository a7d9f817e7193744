// A TMP on a real file system that fills up: what the user is told, before svn
// runs and while it writes. Mounting needs root; elsewhere the tests skip.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files.hpp"
#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

class FullTmpTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        small = sandbox.Root() + "/small";
        ASSERT_TRUE(platform::MakeFolders(small).ok());
        const std::string mount = "mount -t tmpfs -o size=64k quibel-test '" + small + "' 2>/dev/null";
        if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "this system does not let the test mount a tmpfs";
        mounted = true;
        setenv("TMP", small.c_str(), 1);
        setenv("TMPDIR", small.c_str(), 1);
    }
    void TearDown() override {
        if (mounted) {
            setenv("TMP", sandbox.Tmp().c_str(), 1);
            setenv("TMPDIR", sandbox.Tmp().c_str(), 1);
            EXPECT_EQ(FolderNames(small), std::vector<std::string>{"filler"}) << "temporary files left behind";
            (void)std::system(("umount -l '" + small + "'").c_str());
        }
        OperationsTest::TearDown();
    }

    // Fills the tmpfs but for about `room` bytes.
    void FillLeaving(std::size_t room) {
        const std::string fill = "dd if=/dev/zero of='" + small +
                                 "/filler' bs=1k count=" + std::to_string((64 * 1024 - room) / 1024) + " 2>/dev/null";
        ASSERT_EQ(std::system(fill.c_str()), 0);
    }

    std::string CannotWrite() const { return "cannot write svn's output to " + small + "/: No space left on device"; }

    std::string small;
    bool mounted = false;
};

// The probe of the plugins menu cannot keep svn's answer: the user hears why,
// and is not shown the menu for a folder outside any working copy.
TEST_F(FullTmpTest, FullBeforeTheRunIsSaidNotTakenForNoWorkingCopy) {
    MakeWorkingCopy({{"a.c", "a\n"}});
    FillLeaving(0);
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    EXPECT_TRUE(host.menus.empty()) << "a menu was shown: " << host.menus.front().title.value_or("");
    ASSERT_EQ(host.messages.size(), 1u);
    std::string box;
    for (const std::string& line : host.messages[0].items) box += line + "\n";
    EXPECT_NE(box.find(CannotWrite()), std::string::npos) << box;
}

// svn's log fills what is left while it runs: the box says the output is cut
// off, keeps svn's own error, and offers what was written.
TEST_F(FullTmpTest, FullDuringTheRunKeepsWhatWasWrittenAndSvnsError) {
    MakeWorkingCopy({{"a.c", std::string(200 * 1024, 'x') + "\n"}});
    FillLeaving(16 * 1024);
    ShowPanel(PanelState::OfFolder(wc).CursorOn("a.c"));
    host.ChooseMenuText("&Differences");
    WriteFile(wc + "/a.c", std::string(200 * 1024, 'y') + "\n");
    host.AnswerDialog(kDiffOk);
    host.AnswerMessage(0);  // Show output
    EXPECT_EQ(OpenFromPluginsMenu(), far::INVALID_HANDLE_VALUE);
    ASSERT_FALSE(host.messages.empty());
    std::string box;
    for (const std::string& line : host.messages.back().items) box += line + "\n";
    EXPECT_NE(box.find("svn's output is cut off: " + CannotWrite()), std::string::npos) << box;
    EXPECT_NE(box.find("E000028"), std::string::npos) << box;
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("Index: a.c"), std::string::npos);
}

}  // namespace
}  // namespace quibel::test
