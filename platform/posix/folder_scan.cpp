#include "platform/folder_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/file_status.hpp"
#include "platform/posix/folder_handle.hpp"
#include "platform/posix/unique_fd.hpp"

namespace platform {

namespace {

Error Failure(int code, const char* what, const std::string& path) {
    return Error{code, std::string(what) + " " + path};
}

}  // namespace

Result<posix::UniqueFd> posix::OpenFolder(const std::string& path, FolderLink link) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    const int lastFlags = link == FolderLink::Refuse ? kFlags | O_NOFOLLOW : kFlags;
    if (path.size() < PATH_MAX) {
        posix::UniqueFd fd(posix::RetryOnInterrupt([&] { return ::open(path.c_str(), lastFlags); }));
        if (!fd.IsValid()) return Failure(errno, "open folder", path);
        return fd;
    }
    posix::UniqueFd current(::open(path.front() == '/' ? "/" : ".", kFlags));
    if (!current.IsValid()) return Failure(errno, "open folder", path);
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            const std::string step = path.substr(start, end - start);
            // As the system reads a whole path: a trailing separator follows a link.
            const int flags = end == path.size() ? lastFlags : kFlags;
            posix::UniqueFd next(posix::RetryOnInterrupt([&] { return ::openat(current.Get(), step.c_str(), flags); }));
            if (!next.IsValid()) return Failure(errno, "open folder", path);
            current = std::move(next);
        }
        start = end + 1;
    }
    return current;
}

namespace {

EntryKind KindOfEntryType(unsigned char type) {
    switch (type) {
        case DT_REG: return EntryKind::File;
        case DT_DIR: return EntryKind::Folder;
        case DT_LNK: return EntryKind::Link;
        case DT_UNKNOWN: return EntryKind::Unknown;
        default: return EntryKind::Other;
    }
}

}  // namespace

Result<FolderScan> posix::ScanOpenFolder(int folderFd, const std::string& path) {
    // The folder stream owns (and closes) a descriptor of its own.
    const int streamFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (streamFd < 0) return Failure(errno, "open folder", path);
    DIR* folder = ::fdopendir(streamFd);
    if (!folder) {
        const int code = errno;
        ::close(streamFd);
        return Failure(code, "open folder", path);
    }
    ::rewinddir(folder);
    // A first pass counts, so that the entries and their names are each held
    // in one block made once: a vector grown by doubling leaves its old
    // copies behind in the heap, which on a folder of 100,000 entries is a
    // good part of the listing's memory. Entries made between the passes
    // still find room.
    FolderScan scan;
    std::size_t entries = 0, nameBytes = 0;
    while (dirent* found = ::readdir(folder)) {
        ++entries;
        nameBytes += std::strlen(found->d_name) + 1;
    }
    ::rewinddir(folder);
    scan.entries.reserve(entries);
    scan.names.reserve(nameBytes);
    errno = 0;
    while (dirent* found = ::readdir(folder)) {
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") continue;
        ScannedEntry entry;
        entry.nameOffset = static_cast<std::uint32_t>(scan.names.size());
        entry.nameLength = static_cast<std::uint16_t>(name.size());
        entry.kind = KindOfEntryType(found->d_type);
        scan.names.append(name);
        scan.names.push_back('\0');  // for the status calls
        scan.entries.push_back(entry);
        errno = 0;
    }
    const int code = errno;
    ::closedir(folder);
    if (code != 0) return Failure(code, "read folder", path);
    return scan;
}

Result<FolderScan> ScanFolderNames(const std::string& path, FolderLink link) {
    auto opened = posix::OpenFolder(path, link);
    if (!opened) return opened.error();
    return posix::ScanOpenFolder(opened->Get(), path);
}

namespace {

void DescribeRange(int folderFd, FolderScan& scan, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        ScannedEntry& entry = scan.entries[i];
        const char* name = scan.names.data() + entry.nameOffset;
        // One call for every entry; a second only for a link, to describe
        // its target.
        struct stat info {};
        if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entry.kind = posix::KindOfMode(info.st_mode);
        entry.isDescribed = true;
        const bool link = entry.kind == EntryKind::Link;
        struct stat target {};
        const bool followed = link && ::fstatat(folderFd, name, &target, 0) == 0;
        entry.status = posix::StatusFrom(followed ? target : info);
        entry.status.isSymlink = link;
    }
}

// Entries per thread below which one more thread costs more than it saves.
constexpr std::size_t kEntriesPerThread = 8192;
constexpr unsigned kMostThreads = 8;

}  // namespace

void DescribeEntries(const std::string& path, FolderScan& scan) {
    auto opened = posix::OpenFolder(path);
    if (!opened) return;
    const int folderFd = opened->Get();
    const std::size_t count = scan.entries.size();
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::clamp<std::size_t>(count / kEntriesPerThread, 1, std::min(processors, kMostThreads));
    const std::size_t share = (count + threads - 1) / threads;
    std::vector<std::thread> helpers;
    std::size_t begin = share;
    for (; begin < count; begin += share) {
        const std::size_t end = std::min(count, begin + share);
        try {
            helpers.emplace_back([&scan, folderFd, begin, end] { DescribeRange(folderFd, scan, begin, end); });
        } catch (const std::system_error&) { break; }
    }
    DescribeRange(folderFd, scan, 0, std::min(count, share));
    // What no thread could be started for.
    if (begin < count) DescribeRange(folderFd, scan, begin, count);
    for (std::thread& helper : helpers) helper.join();
}

bool IsOpenableFolder(const std::string& path) { return posix::OpenFolder(path).ok(); }

Result<void> RenameEntry(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return Failure(errno, "rename", from);
    // A file system without the no-replace flag: a new link fails where the
    // name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return Failure(errno, "rename", from);
    if (::unlink(from.c_str()) != 0) return Failure(errno, "rename", from);
    return {};
}

std::string ShortestFormOf(const std::string& path) { return path; }

std::size_t ArgumentSpace() {
    const long limit = ::sysconf(_SC_ARG_MAX);
    std::size_t environment = 0;
    for (char** entry = environ; entry && *entry; ++entry) environment += std::strlen(*entry) + 1 + sizeof(char*);
    const std::size_t total = limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{1} << 17;
    // Half of what is left: the system counts pointers and alignment too, and
    // the children's environment may grow by a variable or two.
    return total > environment ? (total - environment) / 2 : 0;
}

}  // namespace platform
