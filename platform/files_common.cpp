// The file operations that are the same on every system, built on the backend's.
#include <random>

#include "platform/files.hpp"
#include "platform/files_backend.hpp"
#include "platform/folder_removal.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"

namespace platform {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochInFileTimeSeconds = 11644473600LL;

FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    // Unix time 0 becomes 116444736000000000 ticks. Nanoseconds short of a full tick are dropped,
    // so 250 ns adds 2.
    const std::int64_t ticks = (seconds + kUnixEpochInFileTimeSeconds) * 10000000LL + nanoseconds / 100;
    // A time before 1601 would wrap to a huge unsigned value, so it becomes 0.
    return ticks < 0 ? 0 : static_cast<FileTime>(ticks);
}

std::int64_t UnixSecondsFromFileTime(FileTime time) {
    // The cast comes before the subtraction so that times before 1970 come out negative: FileTime
    // 0 gives -11644473600.
    return static_cast<std::int64_t>(time / 10000000ULL) - kUnixEpochInFileTimeSeconds;
}

Result<std::string> ReadWholeFile(const std::string& path) {
    auto file = File::OpenForReading(path);
    if (!file) return file.error();
    std::string content;
    char buffer[1 << 16];
    while (true) {
        auto got = file->Read(buffer, sizeof buffer);
        if (!got) return Error{got.error().code, "read " + path};
        // A read of 0 bytes marks the end, so an empty file returns "" on the first pass.
        if (got.value() == 0) return content;
        content.append(buffer, got.value());
    }
}

Result<void> WriteFileAtomically(const std::string& path, std::string_view content) {
    // The new file goes in path's own folder because a rename cannot cross file systems:
    // "conf/a.txt" is first written as "conf/a.txt.new" plus ten random characters.
    auto temporary = CreateUniqueFile(std::string(FolderPart(path)), std::string(FileNamePart(path)) + ".new");
    if (!temporary) return temporary.error();
    // The file is closed before the rename, and a failed Close counts as a failed write; otherwise
    // incomplete content could replace path.
    auto written = [&]() -> Result<void> {
        auto file = File::OpenTruncated(temporary.value());
        if (!file) return file.error();
        if (auto put = file->WriteAll(content); !put) return put;
        return file->Close();
    }();
    if (written) written = ReplaceFile(temporary.value(), path);
    // The result of the removal is dropped so that the caller gets the error that stopped the
    // write.
    if (!written) (void)RemoveFile(temporary.value());
    return written;
}

Result<std::string> CreateUniqueFile(const std::string& folder, std::string_view prefix) {
    auto created = CreateUniqueOpenFile(folder, prefix);
    if (!created) return created.error();
    // The open File goes with created and is closed; the empty file stays on disk and holds the
    // name.
    return std::move(created.value().path);
}

namespace {

// Calls create with new names (folder + prefix + a unique part) until one is
// free; create says whether the name was taken.
template <class Create>
auto CreateUnique(const std::string& folder, std::string_view prefix, Create create) -> decltype(create("")) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937_64 random(seed() ^ files_backend::ProcessSeed());
    Error last{0, "create in " + (folder.empty() ? std::string(".") : folder)};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        // sizeof counts the closing NUL, so taking 1 off leaves the 36 characters to pick from.
        for (int i = 0; i < 10; ++i) name += kAlphabet[random() % (sizeof kAlphabet - 1)];
        auto created = create(folder.empty() ? name : JoinPath(folder, name));
        if (created) return created;
        last = created.error();
        // A new name helps only when the old one was taken; any other error ends the loop at once.
        // After 100 taken names the last of those errors is returned.
        if (!files_backend::IsAlreadyExists(last.code)) break;
    }
    return last;
}

}  // namespace

Result<CreatedFile> CreateUniqueOpenFile(const std::string& folder, std::string_view prefix) {
    return CreateUnique(folder, prefix, [](const std::string& path) -> Result<CreatedFile> {
        auto file = File::CreateExclusive(path);
        if (!file) return file.error();
        return CreatedFile{path, std::move(file).value()};
    });
}

Result<std::string> CreateUniqueFolder(const std::string& folder, std::string_view prefix) {
    return CreateUnique(folder, prefix, [](const std::string& path) -> Result<std::string> {
        if (auto made = MakeOwnerOnlyFolder(path); !made) return made.error();
        return path;
    });
}

Result<std::vector<FolderEntry>> ListFolder(const std::string& path) {
    auto scan = ScanFolderNames(path);
    if (!scan) return scan.error();
    DescribeEntries(path, scan.value());
    std::vector<FolderEntry> entries;
    entries.reserve(scan->entries.size());
    // Name gives a view into scan, which ends with this call, so the text is copied.
    for (const ScannedEntry& entry : scan->entries) entries.push_back({std::string(scan->Name(entry)), entry.status});
    return entries;
}

Result<void> RemoveFolderTree(const std::string& path) {
    // The list is complete before the first removal, so deleting does not disturb the reading of
    // the folder.
    auto entries = ListFolder(path);
    if (!entries) return entries.error();
    for (const FolderEntry& entry : entries.value()) {
        const std::string inner = JoinPath(path, entry.name);
        // isDirectory describes a link's target, so without the isSymlink test a link to a folder
        // would be entered and the target's content deleted.
        auto removed =
            entry.status.isDirectory && !entry.status.isSymlink ? RemoveFolderTree(inner) : RemoveFile(inner);
        // The first failure ends the work; what was removed before it stays removed.
        if (!removed) return removed;
    }
    return RemoveEmptyFolder(path);
}

}  // namespace platform
