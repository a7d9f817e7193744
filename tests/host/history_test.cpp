/*
 * Checks a store of named string lists, in memory and through its file. A store with a path saves
 * on Add, without a separate call, and a second store loads the same path to show what survived.
 * Stores built without a path serve the tests of the text format and the limits.
 */
#include <gtest/gtest.h>

#include "host/history.hpp"
#include "platform/files.hpp"
#include "temp_folder.hpp"

namespace quibel::console {
namespace {

TEST(HistoryStore, KeepsListsAcrossRunsNewestFirstWithoutDuplicates) {
    test::TempFolder folder;
    const std::string path = folder / "state/quibel/history";  // the folders do not exist yet
    {
        HistoryStore store(path);
        // Load succeeds though there is no file yet, so a first run is no error.
        ASSERT_TRUE(store.Load().ok());
        store.Add("svnurl", "file:///repo/a");
        store.Add("svnurl", "file:///repo/b");
        // Adding a known entry again moves it to the front: a, b, a reads back as a, b.
        store.Add("svnurl", "file:///repo/a");
        store.Add("revision", "42");
        EXPECT_FALSE(store.LastSaveError().has_value());
    }
    HistoryStore next(path);
    ASSERT_TRUE(next.Load().ok());
    EXPECT_EQ(next.Entries("svnurl"), (std::vector<std::string>{"file:///repo/a", "file:///repo/b"}));
    EXPECT_EQ(next.Entries("revision"), (std::vector<std::string>{"42"}));
    EXPECT_TRUE(next.Entries("destination").empty());
    // Written through a file beside it and renamed: nothing else is left in the folder.
    auto entries = platform::ListFolder(folder / "state/quibel");
    ASSERT_TRUE(entries.ok());
    EXPECT_EQ(entries->size(), 1u);
}

TEST(HistoryStore, EntriesThatLookLikeTheFileFormatSurviveTheRoundTrip) {
    HistoryStore store;
    const std::vector<std::string> odd = {"[not a list]", "# not a comment", "back\\slash", "two\nlines", " blank "};
    for (const std::string& entry : odd) store.Add("odd [name]", entry);
    const auto parsed = HistoryStore::Parse(store.Serialize());
    ASSERT_EQ(parsed.count("odd [name]"), 1u);
    // Entries come back newest first, hence the reversed order of adding.
    EXPECT_EQ(parsed.at("odd [name]"), std::vector<std::string>(odd.rbegin(), odd.rend()));
}

TEST(HistoryStore, ListsAreCappedAndEmptyEntriesIgnored) {
    HistoryStore store;
    for (int i = 0; i < 70; ++i) store.Add("revision", std::to_string(i));
    // The empty entry must not displace "69", the last of the 70 added.
    store.Add("revision", "");
    ASSERT_EQ(store.Entries("revision").size(), HistoryStore::kMaxEntries);
    EXPECT_EQ(store.Entries("revision").front(), "69");
}

TEST(HistoryStore, AFileThatCannotBeWrittenIsReportedAndTheListKept) {
    test::TempFolder folder;
    // A plain file where a parent folder is needed makes the save fail whatever rights the user
    // has.
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "blocker", "a file where a folder should be").ok());
    HistoryStore store(folder / "blocker/quibel/history");
    store.Add("svnurl", "file:///x");
    EXPECT_TRUE(store.LastSaveError().has_value());
    EXPECT_EQ(store.Entries("svnurl").front(), "file:///x");
}

}  // namespace
}  // namespace quibel::console
