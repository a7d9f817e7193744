// Reading a folder: the scan and its two forms, ListFolder (a link described
// by its target) and ListNodes (every entry as itself, never through a link),
// on every kind of entry, beyond the system's path limit, and with a link in
// a folder's place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "platform/file_tree.hpp"
#include "platform/files.hpp"
#include "platform/folder_scan.hpp"
#include "temp_folder.hpp"

namespace quibel::console {
namespace {

using platform::EntryKind;
using test::TempFolder;

struct KindCase {
    EntryKind kind;  // the entry itself
    // As ListFolder describes it: a link by its target.
    bool directory;
    bool regular;
    bool symlink;
};

// The entries MakeEveryKind makes, by name.
const std::map<std::string, KindCase> kKinds = {
    {"file", {EntryKind::File, false, true, false}},     {"folder", {EntryKind::Folder, true, false, false}},
    {"to-file", {EntryKind::Link, false, true, true}},   {"to-folder", {EntryKind::Link, true, false, true}},
    {"dangling", {EntryKind::Link, false, false, true}}, {"fifo", {EntryKind::Other, false, false, false}},
};

void MakeEveryKind(const std::string& folder) {
    const int file = ::open((folder + "/file").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "12345", 5), 5);
    ::close(file);
    ASSERT_EQ(::mkdir((folder + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("file", (folder + "/to-file").c_str()), 0);
    ASSERT_EQ(::symlink("folder", (folder + "/to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (folder + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0644), 0);
}

TEST(FolderReadingTest, EveryFormTellsEveryKindOfEntry) {
    TempFolder folder;
    MakeEveryKind(folder.Path());

    // The scan: a kind where the folder search gives one, the status only once described.
    auto scan = platform::ScanFolderNames(folder.Path());
    ASSERT_TRUE(scan.ok()) << scan.error().Describe();
    ASSERT_EQ(scan->entries.size(), kKinds.size());
    for (const platform::ScannedEntry& entry : scan->entries) {
        const std::string name(scan->Name(entry));
        ASSERT_TRUE(kKinds.count(name)) << name;
        EXPECT_TRUE(entry.kind == kKinds.at(name).kind || entry.kind == EntryKind::Unknown) << name;
        EXPECT_FALSE(entry.isDescribed) << name;
    }
    platform::DescribeEntries(folder.Path(), scan.value());
    for (const platform::ScannedEntry& entry : scan->entries) {
        const std::string name(scan->Name(entry));
        const KindCase& expected = kKinds.at(name);
        EXPECT_TRUE(entry.isDescribed) << name;
        EXPECT_EQ(entry.kind, expected.kind) << name;
        EXPECT_EQ(entry.status.isDirectory, expected.directory) << name;
        EXPECT_EQ(entry.status.isRegular, expected.regular) << name;
        EXPECT_EQ(entry.status.isSymlink, expected.symlink) << name;
        EXPECT_NE(entry.status.writeTime, 0u) << name;
    }

    auto listed = platform::ListFolder(folder.Path());
    ASSERT_TRUE(listed.ok()) << listed.error().Describe();
    ASSERT_EQ(listed->size(), kKinds.size());
    for (const platform::FolderEntry& entry : listed.value()) {
        const KindCase& expected = kKinds.at(entry.name);
        EXPECT_EQ(entry.status.isDirectory, expected.directory) << entry.name;
        EXPECT_EQ(entry.status.isRegular, expected.regular) << entry.name;
        EXPECT_EQ(entry.status.isSymlink, expected.symlink) << entry.name;
        if (expected.regular) { EXPECT_EQ(entry.status.size, 5u) << entry.name; }
    }

    for (const platform::ListDetail detail : {platform::ListDetail::KindOnly, platform::ListDetail::Full}) {
        auto nodes = platform::ListNodes(folder.Path(), detail);
        ASSERT_TRUE(nodes.ok()) << nodes.error().Describe();
        ASSERT_EQ(nodes->size(), kKinds.size());
        for (const platform::Node& node : nodes.value()) {
            EXPECT_EQ(node.status.kind, kKinds.at(node.name).kind) << node.name;
            if (detail == platform::ListDetail::KindOnly) continue;
            // The link itself: its size is that of the text it holds.
            if (node.name == "file") { EXPECT_EQ(node.status.size, 5u); }
            if (node.name == "to-file") { EXPECT_EQ(node.status.size, 4u); }
            EXPECT_NE(node.status.inode, 0u) << node.name;
        }
    }
}

constexpr std::size_t kStepLength = 200;

// Makes folder/steps..., each step a long name, until the path is beyond the
// system's limit; returns the deepest folder's path.
std::string MakeFolderBeyondThePathLimit(const std::string& folder) {
    const std::string step(kStepLength, 'd');
    std::string path = folder;
    int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(at, 0);
    while (path.size() <= PATH_MAX) {
        EXPECT_EQ(::mkdirat(at, step.c_str(), 0755), 0) << path;
        const int next = ::openat(at, step.c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_GE(next, 0) << path;
        ::close(at);
        at = next;
        path += "/" + step;
    }
    EXPECT_EQ(::mkdirat(at, "inner", 0755), 0);
    const int file = ::openat(at, "inner/far.txt", O_WRONLY | O_CREAT | O_EXCL, 0644);
    EXPECT_GE(file, 0);
    ::close(file);
    EXPECT_EQ(::symlinkat("inner", at, "alias"), 0);
    ::close(at);
    return path;
}

// Removes what MakeFolderBeyondThePathLimit made, which TempFolder's removal
// cannot reach, however the test ends.
class DeepFolderRemoval {
public:
    explicit DeepFolderRemoval(const std::string& folder) : folder_(folder) {}
    ~DeepFolderRemoval() {
        EXPECT_EQ(std::system(("cd '" + folder_ + "' && rm -rf " + std::string(kStepLength, 'd')).c_str()), 0);
    }
    DeepFolderRemoval(const DeepFolderRemoval&) = delete;
    DeepFolderRemoval& operator=(const DeepFolderRemoval&) = delete;

private:
    std::string folder_;
};

std::set<std::string> NamesOf(const platform::Result<std::vector<platform::FolderEntry>>& listed) {
    std::set<std::string> names;
    if (listed)
        for (const platform::FolderEntry& entry : listed.value()) names.insert(entry.name);
    return names;
}

// A folder near the root and one beyond the path limit, each holding "inner"
// and a link "alias" to it: ListFolder and the plain scan go through the
// link, ListNodes and the scan asked to refuse it fail rather than list what
// it points to.
TEST(FolderReadingTest, ALinkInAFoldersPlaceIsFollowedOnlyWhereAskedHoweverLongThePath) {
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "inner").c_str(), 0755), 0);
    ASSERT_EQ(::close(::open((folder / "inner/far.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)), 0);
    ASSERT_EQ(::symlink("inner", (folder / "alias").c_str()), 0);
    const DeepFolderRemoval removal(folder.Path());
    const std::string deep = MakeFolderBeyondThePathLimit(folder.Path());
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));

    for (const std::string& base : {folder.Path(), deep}) {
        SCOPED_TRACE(base.size());
        auto parent = platform::ListFolder(base);
        ASSERT_TRUE(parent.ok()) << parent.error().Describe();
        for (const platform::FolderEntry& entry : parent.value()) {
            if (entry.name == "alias") { EXPECT_TRUE(entry.status.isSymlink && entry.status.isDirectory); }
        }
        EXPECT_TRUE(NamesOf(parent).count("alias"));
        EXPECT_EQ(NamesOf(platform::ListFolder(base + "/alias")), std::set<std::string>{"far.txt"});
        auto followed = platform::ScanFolderNames(base + "/alias");
        ASSERT_TRUE(followed.ok()) << followed.error().Describe();
        EXPECT_EQ(followed->entries.size(), 1u);

        auto refused = platform::ScanFolderNames(base + "/alias", platform::FolderLink::Refuse);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().code, ENOTDIR);
        for (const platform::ListDetail detail : {platform::ListDetail::KindOnly, platform::ListDetail::Full}) {
            auto nodes = platform::ListNodes(base + "/alias", detail);
            ASSERT_FALSE(nodes.ok());
            EXPECT_EQ(nodes.error().code, ENOTDIR);
            EXPECT_NE(nodes.error().context.find("alias"), std::string::npos) << nodes.error().context;
        }
        auto inner = platform::ListNodes(base + "/inner", platform::ListDetail::Full);
        ASSERT_TRUE(inner.ok()) << inner.error().Describe();
        ASSERT_EQ(inner->size(), 1u);
        EXPECT_EQ(inner->front().name, "far.txt");
        EXPECT_EQ(inner->front().status.kind, EntryKind::File);
    }
}

}  // namespace
}  // namespace quibel::console
