// The file panel's operations end to end: F5, F6, Shift+F6, F7 and F8 with
// their dialogs in the real host, a copy killed half-way and one onto a full
// file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "console_session.hpp"
#include "platform/file_tree.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

namespace {

using namespace std::chrono_literals;
using namespace quibel::console::test;

class FileOperationsE2E : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::MakeFolders(root).ok()); }

    void Write(const std::string& relative, const std::string& content) {
        ASSERT_TRUE(platform::MakeFolders(std::string(platform::FolderPart(root + "/" + relative))).ok());
        ASSERT_TRUE(platform::WriteFileAtomically(root + "/" + relative, content).ok()) << relative;
    }
    std::string Read(const std::string& relative) {
        auto content = platform::ReadWholeFile(root + "/" + relative);
        return content ? content.value() : "<missing>";
    }
    bool Exists(const std::string& relative) { return platform::PathExists(root + "/" + relative); }
    // The host started on a new demo working copy, showing it in the working-copy
    // panel; the working copy's path ("" when that failed).
    std::string OpenWorkingCopyPanel() {
        const std::string output =
            ShellOutput("sh " + Quoted(QUIBEL_DEMO_SCRIPT) + " " + Quoted(folder / "demo"), folder / "demo.log");
        std::string workingCopy = output.substr(0, output.find_last_not_of('\n') + 1);
        workingCopy = workingCopy.substr(workingCopy.find_last_of('\n') + 1);
        if (!platform::IsDirectory(workingCopy + "/.svn")) {
            ADD_FAILURE() << output;
            return "";
        }
        session.Start(workingCopy);
        if (!session.WaitFor("README.txt")) return "";
        session.Type("svn:");
        session.Keys("Enter");
        if (!session.WaitFor("SVN:" + workingCopy)) {
            ADD_FAILURE() << session.Screen();
            return "";
        }
        return workingCopy;
    }
    // Types a path into the focused field (its old text is selected, so it goes) and confirms.
    void Confirm(const std::string& text) {
        session.Type(text);
        session.Keys("Enter");
    }

    TempFolder folder;
    std::string root = folder / "files";
    ConsoleSession session{folder};
};

TEST_F(FileOperationsE2E, CopyGoesToTheOtherPanelAndFollowsEachAnswerForExistingTargets) {
    for (const char* name : {"a", "b", "c", "d"}) {
        Write(std::string("src/") + name + ".txt", std::string("new ") + name);
        Write(std::string("dest/") + name + ".txt", std::string("old ") + name);
    }
    Write("src/e.txt", "only new");
    session.Start(root);
    ASSERT_SCREEN(session, "src");
    session.Keys("Tab Down Enter Tab Down Down Enter");  // right: dest, left: src
    ASSERT_SCREEN(session, "e.txt");
    session.Keys("Down IC IC IC IC IC");  // a.txt .. e.txt selected
    session.Keys("F5");
    ASSERT_SCREEN(session, "Copy 5 items to:");
    EXPECT_SCREEN(session, root + "/dest/");
    session.Keys("Enter");
    // a: overwrite, b: skip, c: all, and so d without a question.
    for (const auto& [name, answer] : {std::pair{"a.txt", "o"}, {"b.txt", "s"}, {"c.txt", "a"}}) {
        ASSERT_SCREEN(session, root + "/dest/" + name);
        EXPECT_SCREEN(session, "The target exists already:");
        session.Keys(answer);
    }
    ASSERT_SCREEN(session, "Copied 4 of 5 items.");
    EXPECT_SCREEN(session, "1 skipped.");
    session.Keys("Enter");
    EXPECT_EQ(Read("dest/a.txt"), "new a");
    EXPECT_EQ(Read("dest/b.txt"), "old b");
    EXPECT_EQ(Read("dest/c.txt"), "new c");
    EXPECT_EQ(Read("dest/d.txt"), "new d");
    EXPECT_EQ(Read("dest/e.txt"), "only new");
    // The other panel was read again: e.txt shows on both sides.
    ASSERT_TRUE(session.WaitUntilGone("Copied 4 of 5"));
    const std::string screen = session.Screen();
    EXPECT_NE(screen.find("e.txt"), screen.rfind("e.txt")) << screen;

    // Only b.txt is still selected; Cancel leaves it as it was.
    session.Keys("F5");
    ASSERT_SCREEN(session, "Copy \"b.txt\" to:");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "The target exists already:");
    session.Keys("c");
    ASSERT_SCREEN(session, "Copied 0 of 1 item.");
    EXPECT_SCREEN(session, "Stopped before the end.");
    EXPECT_EQ(Read("dest/b.txt"), "old b");
}

TEST_F(FileOperationsE2E, RenameInPlaceMoveIntoAFolderAndMakeNestedFolders) {
    Write("file.txt", "content");
    Write("folder/inner.txt", "inner");
    session.Start(root);
    ASSERT_SCREEN(session, "file.txt");
    session.Keys("Down Down S-F6");  // the cursor on file.txt
    ASSERT_SCREEN(session, "Rename \"file.txt\" to:");
    Confirm("renamed.txt");
    ASSERT_TRUE(session.WaitUntilGone("Rename \"file.txt\" to:"));
    ASSERT_TRUE(session.WaitUntilGone("file.txt"));
    EXPECT_EQ(Read("renamed.txt"), "content");
    EXPECT_FALSE(Exists("file.txt"));

    // The cursor stayed on the new name: F6 moves it, asking first about a file in the way.
    Write("folder/renamed.txt", "in the way");
    session.Keys("F6");
    ASSERT_SCREEN(session, "Rename or move \"renamed.txt\" to:");
    Confirm("folder/");
    ASSERT_SCREEN(session, "The target exists already:");
    session.Keys("s");
    ASSERT_SCREEN(session, "Moved 0 of 1 item.");
    session.Keys("Enter");
    EXPECT_EQ(Read("folder/renamed.txt"), "in the way");
    EXPECT_EQ(Read("renamed.txt"), "content");
    session.Keys("F6");
    ASSERT_SCREEN(session, "Rename or move \"renamed.txt\" to:");
    Confirm("folder/");
    ASSERT_SCREEN(session, "The target exists already:");
    session.Keys("o");
    ASSERT_TRUE(session.WaitUntilGone("renamed.txt"));
    EXPECT_EQ(Read("folder/renamed.txt"), "content");
    EXPECT_EQ(Read("folder/inner.txt"), "inner");

    session.Keys("F7");
    ASSERT_SCREEN(session, "Create the folder:");
    Confirm("one/two/three");
    // The field shows the name as typed: the folder is there once the dialog is gone.
    ASSERT_TRUE(session.WaitUntilGone("Create the folder:"));
    ASSERT_SCREEN(session, "one");
    EXPECT_TRUE(platform::IsDirectory(root + "/one/two/three"));
    // Onto itself is refused with a reason, and nothing changes.
    session.Keys("F6");
    ASSERT_SCREEN(session, "Rename or move \"one\" to:");
    Confirm("one/two");
    EXPECT_SCREEN(session, "into itself");
    session.Keys("Enter");
    EXPECT_TRUE(platform::IsDirectory(root + "/one/two/three"));
}

TEST_F(FileOperationsE2E, DeleteAsksOnceForFilesTwiceForFoldersWithEntriesAndRemovesLinksOnly) {
    Write("full1/x.txt", "x");
    Write("full2/y.txt", "y");
    Write("keep.txt", "k");
    ASSERT_TRUE(platform::MakeFolders(folder / "outside").ok());
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "outside/target.txt", "target").ok());
    ASSERT_EQ(::symlink((folder / "outside").c_str(), (root + "/zlink").c_str()), 0);
    session.Start(root);
    ASSERT_SCREEN(session, "keep.txt");
    session.Keys("Tab Down Down Enter Tab");  // the other panel shows full2
    ASSERT_SCREEN(session, root + "/full2 ");
    // "..", full1, full2, zlink (a folder by its target), keep.txt
    session.Keys("Down F8");
    ASSERT_SCREEN(session, "Do you wish to delete");
    EXPECT_SCREEN(session, "\"full1\"?");
    session.Keys("c");
    ASSERT_TRUE(session.WaitUntilGone("Do you wish to delete"));
    EXPECT_TRUE(Exists("full1/x.txt"));

    session.Keys("F8");
    ASSERT_SCREEN(session, "Do you wish to delete");
    session.Keys("d");
    ASSERT_SCREEN(session, "The folder is not empty:");
    session.Keys("s");
    ASSERT_SCREEN(session, "Deleted 0 of 1 item.");
    session.Keys("Enter");
    EXPECT_TRUE(Exists("full1/x.txt"));

    // Both folders selected: All answers for the second as well.
    session.Keys("IC IC F8");
    ASSERT_SCREEN(session, "2 items?");
    session.Keys("d");
    ASSERT_SCREEN(session, "The folder is not empty:");
    session.Keys("a");
    ASSERT_TRUE(session.WaitUntilGone("full2"));
    EXPECT_FALSE(Exists("full1"));
    EXPECT_FALSE(Exists("full2"));
    // The other panel lost its folder: it shows the one above.
    EXPECT_TRUE(session.WaitUntilGone(root + "/full2 ")) << session.Screen();

    // The cursor is on the link now: one question, and its target stays.
    session.Keys("Home Down F8");
    ASSERT_SCREEN(session, "\"zlink\"?");
    session.Keys("d");
    ASSERT_TRUE(session.WaitUntilGone("zlink"));
    EXPECT_FALSE(Exists("zlink"));
    EXPECT_EQ(platform::ReadWholeFile(folder / "outside/target.txt").value(), "target");
    EXPECT_EQ(Read("keep.txt"), "k");
}

TEST_F(FileOperationsE2E, ACopyKilledHalfWayOrStoppedLeavesNothingInTheTargetFolder) {
    Write("dest/.keep", "");
    // A sparse source: gigabytes to copy (for a copy that lasts) that take no room to make.
    ASSERT_TRUE(platform::File::CreateExclusive(root + "/big.bin").ok());
    ASSERT_EQ(::truncate((root + "/big.bin").c_str(), 4LL << 30), 0);
    const auto destEntries = [&] {
        auto nodes = platform::ListNodes(root + "/dest", platform::ListDetail::KindOnly);
        std::string names;
        for (const platform::Node& node : nodes ? nodes.value() : std::vector<platform::Node>{})
            names += node.name + " ";
        return names;
    };
    session.Start(root);
    ASSERT_SCREEN(session, "big.bin");
    session.Keys("Down Down F5");
    ASSERT_SCREEN(session, "Copy \"big.bin\" to:");
    Confirm(root + "/dest/");
    ASSERT_SCREEN(session, "Copying");
    session.KillHost();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (session.Running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(session.Running());
    // The copy was under way in an unnamed file: the kill took it along.
    EXPECT_EQ(destEntries(), ".keep ");

    ConsoleSession again(folder);
    again.Start(root);
    ASSERT_SCREEN(again, "big.bin");
    again.Keys("Down Down F5");
    ASSERT_SCREEN(again, "Copy \"big.bin\" to:");
    again.Type(root + "/dest/");
    again.Keys("Enter");
    ASSERT_SCREEN(again, "Copying");
    EXPECT_SCREEN(again, "big.bin");
    again.Keys("Escape");
    ASSERT_SCREEN(again, "Do you want to stop?");
    again.Keys("y");
    ASSERT_SCREEN(again, "Copied 0 of 1 item.");
    EXPECT_EQ(destEntries(), ".keep ");
}

TEST_F(FileOperationsE2E, ACopyOntoAFullFileSystemAsksAndLeavesNothingBehind) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    ASSERT_TRUE(platform::MakeFolders(root + "/small").ok());
    if (Shell("mount -t tmpfs -o size=1m quibel-test " + Quoted(root + "/small") + " 2>/dev/null") != 0)
        GTEST_SKIP() << "this system does not let the test mount a tmpfs";
    struct Unmount {
        std::string path;
        ~Unmount() { Shell("umount -l " + Quoted(path)); }
    } unmount{root + "/small"};
    Write("big1.txt", std::string(3 << 20, 'b'));
    Write("big2.txt", std::string(3 << 20, 'c'));
    session.Start(root);
    ASSERT_SCREEN(session, "big2.txt");
    session.Keys("Down Down IC IC F5");  // "..", small, big1.txt, big2.txt
    ASSERT_SCREEN(session, "Copy 2 items to:");
    Confirm(root + "/small/");
    ASSERT_SCREEN(session, "No space left on device");
    session.Keys("r");  // the same again
    ASSERT_SCREEN(session, "No space left on device");
    session.Keys("s");
    ASSERT_SCREEN(session, "small/big2.txt");
    EXPECT_SCREEN(session, "No space left on device");
    session.Keys("c");
    ASSERT_SCREEN(session, "Copied 0 of 2 items.");
    EXPECT_SCREEN(session, "1 skipped.");
    EXPECT_SCREEN(session, "Stopped before the end.");
    auto left = platform::ListNodes(root + "/small", platform::ListDetail::KindOnly);
    ASSERT_TRUE(left.ok());
    EXPECT_TRUE(left->empty()) << left->front().name;
}

TEST_F(FileOperationsE2E, SkipAllAnswersEveryLaterErrorOfTheCopy) {
    Write("src/plain.txt", "plain");
    // Entries no copy takes: each one an error.
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(::mkfifo((root + "/src/pipe-" + std::to_string(i)).c_str(), 0600), 0);
    session.Start(root);
    ASSERT_SCREEN(session, "src");
    session.Keys("Down F5");
    ASSERT_SCREEN(session, "Copy \"src\" to:");
    Confirm("copy");
    ASSERT_SCREEN(session, "neither a file, a folder nor a link");
    EXPECT_SCREEN(session, "Skip all");
    session.Keys("a");
    ASSERT_SCREEN(session, "Copied 0 of 1 item.");
    EXPECT_SCREEN(session, "4 skipped.");
    EXPECT_EQ(Read("copy/plain.txt"), "plain");
}

TEST_F(FileOperationsE2E, TheDestinationTakesTildeAndTheOverwriteQuestionShowsBothSizesAndDates) {
    const std::string home = folder / "home";
    Write("report.txt", "the new report");  // 14 bytes
    ASSERT_TRUE(platform::WriteFileAtomically(home + "/report.txt", "old").ok());
    const auto setWriteTime = [](const std::string& path, std::time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    const std::time_t newTime = 1700000000, oldTime = 1600000000;
    setWriteTime(root + "/report.txt", newTime);
    setWriteTime(home + "/report.txt", oldTime);
    const auto shown = [](std::time_t seconds) {
        char text[32];
        std::tm local{};
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", localtime_r(&seconds, &local));
        return std::string(text);
    };
    session.Start(root);
    ASSERT_SCREEN(session, "report.txt");
    session.Keys("Down F5");
    ASSERT_SCREEN(session, "Copy \"report.txt\" to:");
    Confirm("~/");
    ASSERT_SCREEN(session, "The target exists already:");
    EXPECT_SCREEN(session, home + "/report.txt");
    EXPECT_SCREEN(session, "New:      14 bytes  " + shown(newTime));
    EXPECT_SCREEN(session, "Existing:  3 bytes  " + shown(oldTime));
    session.Keys("o");
    ASSERT_TRUE(session.WaitUntilGone("The target exists already:"));
    const auto copied = platform::ReadWholeFile(home + "/report.txt");
    EXPECT_EQ(copied ? copied.value() : "<missing>", "the new report");
    // "~" alone and "~/" before a new name too.
    session.Keys("F5");
    ASSERT_SCREEN(session, "Copy \"report.txt\" to:");
    Confirm("~/renamed.txt");
    ASSERT_TRUE(session.WaitUntilGone("Copy \"report.txt\" to:"));
    EXPECT_TRUE(platform::PathExists(home + "/renamed.txt"));
    EXPECT_FALSE(Exists("~"));
}

TEST_F(FileOperationsE2E, ACopyIntoANewFolderBelowTheSourceShowsItInTheSourcePanel) {
    Write("file.txt", "f");
    Write("other/.keep", "");
    session.Start(root);
    ASSERT_SCREEN(session, "file.txt");
    session.Keys("Tab Down Enter Tab");  // the other panel shows "other"
    ASSERT_SCREEN(session, root + "/other ");
    session.Keys("Down Down F5");
    ASSERT_SCREEN(session, "Copy \"file.txt\" to:");
    Confirm("made/");
    ASSERT_TRUE(session.WaitUntilGone("Copy \"file.txt\" to:"));
    EXPECT_SCREEN(session, "made");
    EXPECT_EQ(Read("made/file.txt"), "f");
}

TEST_F(FileOperationsE2E, APluginPanelOppositeShowsWhatACopyBroughtIn) {
    Write("brought-in.txt", "new");
    const std::string workingCopy = OpenWorkingCopyPanel();
    ASSERT_FALSE(workingCopy.empty());
    session.Keys("Tab");
    session.Type("cd " + root);
    session.Keys("Enter");
    ASSERT_SCREEN(session, root + " ");
    EXPECT_EQ(session.Screen().find("brought-in.txt"), session.Screen().rfind("brought-in.txt"));
    session.Keys("Down F5");
    ASSERT_SCREEN(session, "Copy \"brought-in.txt\" to:");
    EXPECT_SCREEN(session, workingCopy + "/");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitUntilGone("Copy \"brought-in.txt\" to:"));
    // Both panels list it now: the working-copy panel read its items again, without Ctrl+R.
    const auto end = std::chrono::steady_clock::now() + 10s;
    std::string screen = session.Screen();
    while (screen.find("brought-in.txt") == screen.rfind("brought-in.txt") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms), screen = session.Screen();
    EXPECT_NE(screen.find("brought-in.txt"), screen.rfind("brought-in.txt")) << screen;
    EXPECT_TRUE(platform::PathExists(workingCopy + "/brought-in.txt"));
}

// A plugin panel whose items are not files (no OPIF_REALNAMES) keeps the
// host's file operations off them: here the item's name is also a file in
// the process's folder, which F8 would otherwise delete.
TEST_F(FileOperationsE2E, APluginPanelWithoutRealNamesSaysItCannot) {
    Write("virtual.txt", "a real file under the item's name");
    const std::string plugins = folder / "plugins";
    ASSERT_TRUE(platform::MakeFolders(plugins + "/fake").ok());
    const auto library = platform::ReadWholeFile(QUIBEL_FAKE_PANEL_PLUGIN);
    ASSERT_TRUE(library.ok());
    ASSERT_TRUE(platform::WriteFileAtomically(plugins + "/fake/fake_panel.so", library.value()).ok());
    ASSERT_TRUE(platform::WriteFileAtomically(plugins + "/fake/fake_panel_en.lng", ".Language=English,English\n").ok());
    session.Start(root, plugins);
    ASSERT_SCREEN(session, "virtual.txt");
    session.Type("fake:");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Fake panel");
    session.Keys("Down");
    for (const char* key : {"F8", "F5", "F6", "F7"}) {
        session.Keys(key);
        EXPECT_SCREEN(session, "This panel does not support this operation.") << key;
        session.Keys("Enter");
        ASSERT_TRUE(session.WaitUntilGone("This panel does not support this operation."));
    }
    EXPECT_EQ(Read("virtual.txt"), "a real file under the item's name");
}

}  // namespace
