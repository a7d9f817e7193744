/*
 * Checks how lists of earlier entries are kept: some tests save through real files in a temporary
 * folder, others stay in memory with Serialize and Parse. A store saves as soon as an entry is
 * added, and a second store on the same path sees those entries once its Load has run. The later
 * tests put unsuitable things under the file's path and change environment variables to see which
 * file is read and where the default one lives.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "host/history.hpp"
#include "platform/files.hpp"
#include "temp_folder.hpp"

namespace quibel::console {
namespace {

void WriteFile(const std::string& path, const std::string& content) {
    // A failed ASSERT leaves only this helper, so the calling test records the failure but runs
    // on.
    ASSERT_TRUE(platform::WriteFileAtomically(path, content).ok()) << path;
}

TEST(HistoryStore, KeepsListsAcrossRunsNewestFirstWithoutDuplicates) {
    test::TempFolder folder;
    const std::string path = folder / "state/quibel/history";  // the folders do not exist yet
    {
        // The inner scope ends the first store before the second one opens, so what `next` shows
        // can only have come from the file.
        HistoryStore store(path);
        ASSERT_TRUE(store.Load().ok());
        store.Add("svnurl", "file:///repo/a");
        store.Add("svnurl", "file:///repo/b");
        // Adding an entry that is already there moves it to the front: the list goes from a, to b
        // a, to a b, not to a b a.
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
    // With no path given, the round trip runs through Serialize and Parse alone. The list's name
    // holds a blank and brackets, so the name has to be escaped as well as the entries.
    HistoryStore store;
    const std::vector<std::string> odd = {"[not a list]", "# not a comment", "back\\slash", "two\nlines", " blank "};
    for (const std::string& entry : odd) store.Add("odd [name]", entry);
    const auto parsed = HistoryStore::Parse(store.Serialize());
    ASSERT_EQ(parsed.count("odd [name]"), 1u);
    // Each Add puts its entry at the front, so the expected list is `odd` read backwards.
    EXPECT_EQ(parsed.at("odd [name]"), std::vector<std::string>(odd.rbegin(), odd.rend()));
}

TEST(HistoryStore, ListsAreCappedAndEmptyEntriesIgnored) {
    HistoryStore store;
    // Adds "0" to "69". The cap must drop the oldest entries, so "69" stays in front; it would not
    // be there if the empty entry added next were taken.
    for (int i = 0; i < 70; ++i) store.Add("revision", std::to_string(i));
    store.Add("revision", "");
    ASSERT_EQ(store.Entries("revision").size(), HistoryStore::kMaxEntries);
    EXPECT_EQ(store.Entries("revision").front(), "69");
}

TEST(HistoryStore, AFileThatCannotBeWrittenIsReportedAndTheListKept) {
    test::TempFolder folder;
    // A regular file stands where the path needs a folder, so the folders below it cannot be made
    // whatever rights the test runs with.
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "blocker", "a file where a folder should be").ok());
    HistoryStore store(folder / "blocker/quibel/history");
    store.Add("svnurl", "file:///x");
    EXPECT_TRUE(store.LastSaveError().has_value());
    EXPECT_EQ(store.Entries("svnurl").front(), "file:///x");
}

// What someone else could have put under the history's name is never read:
// a link, a FIFO (which would hang the start), a device, a file far larger
// than any history. Load says why and the lists stay empty.
TEST(HistoryStore, OnlyARegularFileOfItsOwnIsRead) {
    test::TempFolder folder;
    // The link's target is a well-formed history, so a Load that followed the link would show the
    // planted entry instead of an empty list.
    WriteFile(folder / "other", "[svnurl]\nfile:///planted\n");
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> plant;
        // The end of the expected error text; the path and a blank come before it.
        std::string said;
    };
    const Case cases[] = {
        {"a link", [&](const std::string& path) { std::filesystem::create_symlink(folder / "other", path); },
         "is not a regular file"},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "is not a regular file"},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "is not a regular file"},
        {"a file of 5 MB",
         [](const std::string& path) { WriteFile(path, "[svnurl]\n" + std::string(5 << 20, 'x') + "\n"); },
         "is too large"},
    };
    // The cases share one path, so each must remove what it planted before the next can create its
    // own there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "history";
        c.plant(path);
        HistoryStore store(path);
        auto loaded = store.Load();
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().context, path + " " + c.said);
        EXPECT_TRUE(store.Entries("svnurl").empty());
        ASSERT_TRUE(platform::RemoveFile(path).ok());
    }
}

// The history's place: XDG_STATE_HOME only when absolute, else HOME's
// state folder, made for its owner only; a folder others control is refused.
TEST(HistoryStore, DefaultPathIsThePrivateStateFolder) {
    test::TempFolder folder;
    const char* savedHome = std::getenv("HOME");
    // Copied because setenv may invalidate the text getenv returned. After this, savedHome only
    // tells whether HOME was set at all.
    const std::string home = savedHome ? savedHome : "";
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("XDG_STATE_HOME", "relative/state", 1);
    auto path = HistoryStore::DefaultPath();
    ASSERT_TRUE(path.ok()) << DescribeProblem(path.problem);
    EXPECT_EQ(path.value, folder / "home/.local/state/quibel/history");
    struct stat info {};
    ASSERT_EQ(::stat((folder / "home/.local/state/quibel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // An absolute value is used, and this first call creates the quibel folder that chmod then
    // opens to everyone. The second call must look at the rights of a folder that already exists,
    // not only set them on a new one.
    setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    ASSERT_TRUE(HistoryStore::DefaultPath().ok());
    ASSERT_EQ(::chmod((folder / "state/quibel").c_str(), 0777), 0);
    path = HistoryStore::DefaultPath();
    EXPECT_FALSE(path.ok());
    EXPECT_EQ(DescribeProblem(path.problem), folder / "state/quibel" + " may be written by others");

    unsetenv("XDG_STATE_HOME");
    if (savedHome) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace quibel::console
