// Folders beyond MAX_PATH on Windows: the folder reader and the file
// functions reach what lies there, although only the system's wide functions
// take such a path; names come back in the ANSI code page as the ANSI
// functions give them, however long the folder's path.
#include <windows.h>
// <windows.h> maps this name to ReplaceFileA; platform/files.hpp declares its own.
#undef ReplaceFile

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/entry_state.hpp"
#include "platform/files.hpp"
#include "platform/folder_removal.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "platform/user_files.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// Well beyond MAX_PATH, made in steps the system takes one at a time.
constexpr std::size_t kDeepLength = 400;

class Win32LongPaths : public ::testing::Test {
protected:
    void SetUp() override {
        deep = MakeDeepFolder(root.Path(), kDeepLength, std::string(60, 'd'));
        ASSERT_NE(deep, "");
        ASSERT_GT(deep.size(), std::size_t{MAX_PATH});
    }

    std::string In(std::string_view name) const { return platform::JoinPath(deep, name); }

    TemporaryFolder root;
    std::string deep;
};

struct Listed {
    std::string name;
    platform::EntryKind kind;
    std::uint64_t size;
    bool isDirectory;
    bool operator==(const Listed&) const = default;
    friend void PrintTo(const Listed& listed, std::ostream* out) {
        *out << listed.name << " kind " << static_cast<int>(listed.kind) << " size " << listed.size
             << (listed.isDirectory ? " folder" : "");
    }
};

// The file's bytes, or what kept them from being read.
std::string Contents(const std::string& path) {
    auto read = platform::ReadWholeFile(path);
    return read ? read.value() : "error: " + read.error().Describe();
}

std::vector<Listed> Sorted(std::vector<Listed> listed) {
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return listed;
}

std::vector<Listed> Scanned(const platform::FolderScan& scan) {
    std::vector<Listed> listed;
    for (const platform::ScannedEntry& entry : scan.entries) {
        EXPECT_TRUE(entry.isDescribed);
        EXPECT_NE(entry.status.writeTime, 0u);
        listed.push_back({std::string(scan.Name(entry)), entry.kind, entry.status.size, entry.status.isDirectory});
    }
    return Sorted(listed);
}

TEST_F(Win32LongPaths, TheFolderReaderListsTheEntriesWithTheirStatus) {
    WriteBytes(In("file.c"), "int a;\r\n");
    ASSERT_TRUE(MakeFolderOfAnyLength(In("sub")));
    const std::vector<Listed> expected = {{"file.c", platform::EntryKind::File, 8, false},
                                          {"sub", platform::EntryKind::Folder, 0, true}};
    for (const platform::FolderLink link : {platform::FolderLink::Follow, platform::FolderLink::Refuse}) {
        auto scan = platform::ScanFolderNames(deep, link);
        ASSERT_TRUE(scan.ok()) << scan.error().Describe();
        EXPECT_EQ(Scanned(scan.value()), expected);
    }
    auto entries = platform::ListFolder(deep);
    ASSERT_TRUE(entries.ok()) << entries.error().Describe();
    std::vector<Listed> listed;
    for (const platform::FolderEntry& entry : entries.value())
        listed.push_back({entry.name,
                          entry.status.isDirectory ? platform::EntryKind::Folder : platform::EntryKind::File,
                          entry.status.size, entry.status.isDirectory});
    EXPECT_EQ(Sorted(listed), expected);

    // An empty folder there lists nothing; a missing one is an error.
    auto empty = platform::ScanFolderNames(In("sub"));
    ASSERT_TRUE(empty.ok()) << empty.error().Describe();
    EXPECT_TRUE(empty->entries.empty());
    auto missing = platform::ScanFolderNames(In("none"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ERROR_PATH_NOT_FOUND) << missing.error().Describe();

    EXPECT_TRUE(platform::IsOpenableFolder(deep));
    EXPECT_TRUE(platform::IsOpenableFolder(In("sub")));
    EXPECT_FALSE(platform::IsOpenableFolder(In("file.c")));
    EXPECT_FALSE(platform::IsOpenableFolder(In("none")));
}

TEST_F(Win32LongPaths, AnEntryThereIsRenamedButNeverOverAnother) {
    WriteBytes(In("old.c"), "old");
    WriteBytes(In("taken.c"), "taken");
    ASSERT_TRUE(platform::RenameEntry(In("old.c"), In("new.c")).ok());
    EXPECT_FALSE(platform::PathExists(In("old.c")));
    EXPECT_EQ(Contents(In("new.c")), "old");

    auto refused = platform::RenameEntry(In("new.c"), In("taken.c"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Contents(In("taken.c")), "taken");
}

// Every file function, each on a path beyond MAX_PATH.
TEST_F(Win32LongPaths, TheFileFunctionsReachTheFolder) {
    const std::string folder = In("a\\b\\c");
    ASSERT_TRUE(platform::MakeFolders(folder).ok());
    EXPECT_TRUE(platform::IsDirectory(folder));
    const std::string file = platform::JoinPath(folder, "f.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(file, "text").ok());
    EXPECT_EQ(Contents(file), "text");

    auto status = platform::GetFileStatus(file);
    ASSERT_TRUE(status.ok()) << status.error().Describe();
    EXPECT_TRUE(status->isRegular);
    EXPECT_EQ(status->size, 4u);
    auto state = platform::ReadEntryState(file);
    ASSERT_TRUE(state.ok()) << state.error().Describe();
    EXPECT_EQ(state->kind, platform::EntryKind::File);
    EXPECT_EQ(state->size, 4u);
    for (const auto& [path, kind] :
         {std::pair{In("none"), platform::EntryKind::Absent}, std::pair{folder, platform::EntryKind::Folder}}) {
        auto read = platform::ReadEntryState(path);
        ASSERT_TRUE(read.ok()) << read.error().Describe();
        EXPECT_EQ(read->kind, kind) << path;
    }

    auto again = platform::File::CreateExclusive(file);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, ERROR_FILE_EXISTS);
    {
        auto appending = platform::File::OpenForAppending(file);
        ASSERT_TRUE(appending.ok()) << appending.error().Describe();
        ASSERT_TRUE(appending->WriteAll(" more").ok());
    }
    EXPECT_EQ(Contents(file), "text more");
    auto unique = platform::CreateUniqueFile(folder, "u");
    ASSERT_TRUE(unique.ok()) << unique.error().Describe();
    ASSERT_TRUE(platform::ReplaceFile(unique.value(), file).ok());
    EXPECT_EQ(Contents(file), "");
    ASSERT_TRUE(platform::RemoveFile(file).ok());
    EXPECT_FALSE(platform::PathExists(file));

    ASSERT_TRUE(platform::MakeFolder(In("made")).ok());
    ASSERT_TRUE(platform::MakeOwnerOnlyFolder(In("own")).ok());
    auto privateFolder = platform::CreateUniqueFolder(deep, "p");
    ASSERT_TRUE(privateFolder.ok()) << privateFolder.error().Describe();
    EXPECT_TRUE(platform::IsDirectory(privateFolder.value()));
    ASSERT_TRUE(platform::RemoveEmptyFolder(In("made")).ok());
    EXPECT_FALSE(platform::PathExists(In("made")));
    ASSERT_TRUE(platform::RemoveFolderTree(In("a")).ok());
    EXPECT_FALSE(platform::PathExists(In("a")));
}

TEST_F(Win32LongPaths, TheUsersPrivateFolderMayLieThere) {
    ScopedVariable base("LOCALAPPDATA", deep);
    const auto folder = platform::PrivateFolder(platform::UserFolder::State);
    ASSERT_TRUE(folder.ok()) << folder.problem.error.Describe();
    EXPECT_EQ(folder.value, In("quibel"));
    const std::string file = platform::JoinPath(folder.value, "history");
    ASSERT_TRUE(platform::WritePrivateFile(file, "kept").ok());
    const auto read = platform::ReadPrivateFile(file, 100);
    ASSERT_TRUE(read.ok()) << read.problem.error.Describe();
    EXPECT_EQ(read.value, "kept");
    EXPECT_EQ(platform::ReadPrivateFile(In("quibel\\none"), 100).problem.fault, platform::PrivateFault::Missing);
}

// A path is made absolute and its "." and ".." steps resolved as the system
// does for a short one: the extended form would take them as names.
TEST_F(Win32LongPaths, StepsAndForwardSlashesMeanWhatTheyMeanInAShortPath) {
    WriteBytes(In("file.c"), "x");
    std::string roundabout = In("sub\\..\\.\\file.c");
    std::replace(roundabout.begin(), roundabout.end(), '\\', '/');
    ASSERT_TRUE(MakeFolderOfAnyLength(In("sub")));
    EXPECT_TRUE(platform::PathExists(roundabout));
    EXPECT_EQ(Contents(roundabout), "x");
    auto scan = platform::ScanFolderNames(In("sub/.."));
    ASSERT_TRUE(scan.ok()) << scan.error().Describe();
    EXPECT_EQ(scan->entries.size(), 2u);
}

std::vector<std::string> ScannedNames(const std::string& folder) {
    std::vector<std::string> names;
    auto scan = platform::ScanFolderNames(folder);
    if (!scan) return {"error: " + scan.error().Describe()};
    for (const platform::ScannedEntry& entry : scan->entries) names.emplace_back(scan->Name(entry));
    std::sort(names.begin(), names.end());
    return names;
}

// One name the code page spells, one it has a look-alike for (beside the
// file the look-alike names), one it has nothing for: what it lacks is
// "?", which names no file, at any length.
TEST_F(Win32LongPaths, NamesComeInTheCodePageWithQuestionMarksForWhatItLacksAtAnyLength) {
    if (::GetACP() != 1252) GTEST_SKIP() << "the names below are spelled in code page 1252";
    const std::string shallow = root.File("short");
    ASSERT_TRUE(platform::MakeFolder(shallow).ok());
    for (const std::string& folder : {shallow, deep})
        for (const std::wstring_view name :
             {L"plain.txt", L"caf\u00e9.txt", L"a.txt", L"\u0101.txt", L"\u65e5\u672c.txt"})
            ASSERT_TRUE(MakeFileNamed(folder, name));
    const std::vector<std::string> expected = {"?.txt", "??.txt", "a.txt", "caf\xE9.txt", "plain.txt"};
    EXPECT_EQ(ScannedNames(shallow), expected);
    EXPECT_EQ(ScannedNames(deep), expected);
}

}  // namespace
}  // namespace quibel::win32test
