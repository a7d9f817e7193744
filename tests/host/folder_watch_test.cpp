/*
 * Checks folder change notices on real files in a temporary folder, first through FolderWatch's
 * wait, then through PanelWatcher, which is polled. One watch and one stop event serve the whole
 * first test, so its steps depend on their order: a notice left over from one step would spoil the
 * next, and stop is set only at the end. The second test makes changes while a Hold lives and
 * again once its scope has closed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host/panel_watcher.hpp"
#include "platform/files.hpp"
#include "platform/folder_watch.hpp"
#include "temp_folder.hpp"

namespace {

using platform::FolderWatch;
using quibel::console::test::TempFolder;

TEST(FolderWatch, NoticesChangesInTheWatchedFoldersOnlyAndStops) {
    TempFolder folder;
    ASSERT_TRUE(platform::MakeFolder(folder / "watched").ok());
    ASSERT_TRUE(platform::MakeFolder(folder / "other").ok());
    auto watch = FolderWatch::Create();
    ASSERT_TRUE(watch.ok()) << watch.error().Describe();
    auto stop = platform::Event::Create();
    ASSERT_TRUE(stop.ok());
    ASSERT_TRUE(watch->SetFolders({folder / "watched"}).ok());

    ASSERT_TRUE(platform::WriteFileAtomically(folder / "other/x", "x").ok());
    EXPECT_EQ(watch->WaitForChange(stop.value(), 50), FolderWatch::Wait::TimedOut);
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "watched/x", "x").ok());
    EXPECT_EQ(watch->WaitForChange(stop.value(), 2000), FolderWatch::Wait::Changed);
    ASSERT_TRUE(platform::RemoveFile(folder / "watched/x").ok());
    EXPECT_EQ(watch->WaitForChange(stop.value(), 2000), FolderWatch::Wait::Changed);

    // Another folder instead: the old one's notices end, leaving no change behind.
    ASSERT_TRUE(watch->SetFolders({folder / "other"}).ok());
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "watched/y", "y").ok());
    EXPECT_EQ(watch->WaitForChange(stop.value(), 50), FolderWatch::Wait::TimedOut);
    EXPECT_FALSE(watch->SetFolders({folder / "missing"}).ok());

    // The event may be set before or during the wait, and either must give Stopped.
    std::thread setter([&] { stop->Set(); });
    // EXPECT rather than ASSERT, because returning before the join would destroy a joinable thread
    // and terminate the program.
    EXPECT_EQ(watch->WaitForChange(stop.value(), -1), FolderWatch::Wait::Stopped);
    setter.join();
}

TEST(PanelWatcher, HeldItReportsNoneOfTheHostsOwnChangesAndFollowsTheFolderAgainAfterwards) {
    using namespace std::chrono_literals;
    TempFolder folder;
    quibel::console::NullOutput output(24, 80);
    quibel::console::Console console(output, -1);
    quibel::console::PanelWatcher watcher(console);
    watcher.Watch({folder.Path()});
    const auto changeSeen = [&](std::chrono::milliseconds limit) {
        // A true answer comes early, but a false one takes the whole limit, so late notices count
        // too.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (watcher.TakeChange()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    {
        quibel::console::PanelWatcher::Hold hold(watcher);
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(platform::WriteFileAtomically(folder / std::to_string(i), "x").ok());
        EXPECT_FALSE(changeSeen(400ms));
    }
    // The hold has ended with the block above, so this write must be reported.
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "after", "x").ok());
    EXPECT_TRUE(changeSeen(2s));
}

}  // namespace
