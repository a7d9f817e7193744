#include "platform/file_tree.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "platform/posix/file_status.hpp"
#include "platform/posix/folder_handle.hpp"
#include "platform/posix/system_calls.hpp"
#include "platform/posix/unique_fd.hpp"

namespace platform {

using posix::RetryOnInterrupt;
using posix::Sys;
using posix::UniqueFd;

namespace {

// Reads errno, so no other system call may come between the failing call and this one; where
// clean-up has to run first, the code is saved by hand instead.
Error Failure(const char* what, const std::string& path) { return Error{errno, std::string(what) + " " + path}; }

NodeStatus StatusOf(const struct stat& info) {
    NodeStatus status;
    status.kind = posix::KindOfMode(info.st_mode);
    status.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
    status.owner = static_cast<std::uint32_t>(info.st_uid);
    status.group = static_cast<std::uint32_t>(info.st_gid);
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.accessTime = {info.st_atim.tv_sec, info.st_atim.tv_nsec};
    status.writeTime = {info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    return status;
}

void TimesOf(const NodeStatus& status, timespec (&times)[2]) {
    // Access time first, then write time: futimens and utimensat tell them apart by position
    // alone.
    times[0] = {static_cast<time_t>(status.accessTime.seconds), static_cast<long>(status.accessTime.nanoseconds)};
    times[1] = {static_cast<time_t>(status.writeTime.seconds), static_cast<long>(status.writeTime.nanoseconds)};
}

// A temporary entry beside a target, removed when the object goes unless it
// was renamed into place.
class TemporaryName {
public:
    TemporaryName() = default;
    explicit TemporaryName(std::string path) : path_(std::move(path)) {}
    ~TemporaryName() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    const std::string& Path() const { return path_; }
    void Take(std::string path) { path_ = std::move(path); }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

constexpr std::string_view kTemporaryPrefix = ".quibel-copy-";

// A name in the target's folder that no entry has, hidden and short enough for
// any target name. It carries the process id: what a killed copy left is
// known as stale once that process is gone.
std::string TemporaryPathBeside(const std::string& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%.*s%ld-%016llx", static_cast<int>(kTemporaryPrefix.size()),
                  kTemporaryPrefix.data(), static_cast<long>(::getpid()), static_cast<unsigned long long>(random()));
    return std::string(FolderPart(target)) + suffix;
}

// A temporary file is locked while its copy runs: the process id in its name
// means nothing on another machine that shares the folder, or in another
// process-id namespace, but the lock is seen there (where the file system
// keeps locks). Where locks are not kept the process id alone decides.
void HoldWhileWriting(int fd) { (void)::flock(fd, LOCK_EX | LOCK_NB); }

// Whether some copy still holds the file at path; opened keeps the lock taken.
bool HeldByACopy(const std::string& path, UniqueFd& opened) {
    opened.Reset(
        RetryOnInterrupt([&] { return Sys().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0); }));
    if (!opened.IsValid()) return true;
    return ::flock(opened.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// The process id in a temporary name of ours; nullopt for any other name.
std::optional<pid_t> TemporaryNameOwner(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
    name.remove_prefix(kTemporaryPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 16) return std::nullopt;
    long pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 1L << 31) return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    for (const char c : name.substr(dash + 1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Renames a finished temporary entry to its real name.
Result<void> RenameIntoPlace(const std::string& from, const std::string& to, Existing existing) {
    if (existing == Existing::Replace) {
        // A plain rename swaps an existing target in one step: readers see the old entry or the
        // new one, never a gap.
        if (::rename(from.c_str(), to.c_str()) != 0) return Failure("rename", to);
        return {};
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // These two codes mean the flag or the call is not supported. Others, such as EEXIST for a
    // taken name, are final.
    if (errno != EINVAL && errno != ENOSYS) return Failure("rename", to);
    // A file system without the no-replace rename: a hard link fails on an
    // existing name just as atomically.
    if (::link(from.c_str(), to.c_str()) != 0) return Failure("rename", to);
    ::unlink(from.c_str());
    return {};
}

// Files up to this size are made under their final name: one call copies
// their bytes, so a kill finds one of them unfinished only in the moment
// between its creation and its permissions. Larger files are written as an
// unnamed file (or under a temporary name) and get their name once complete.
constexpr std::uint64_t kMadeInPlaceLimit = std::uint64_t{1} << 20;

// The file a copy writes, and how it comes to have the target's name.
class CopyOutput {
public:
    CopyOutput(std::string target, Existing existing) : target_(std::move(target)), existing_(existing) {}

    Result<void> Open(std::uint64_t size) {
        if (existing_ == Existing::Keep && size <= kMadeInPlaceLimit) {
            fd_.Reset(OpenNew(target_));
            if (!fd_.IsValid()) return Failure("create", target_);
            madeInPlace_.Take(target_);
            return {};
        }
        // A name taken already is found before the bytes are copied, not when they are linked in.
        struct stat there {};
        if (existing_ == Existing::Keep && ::lstat(target_.c_str(), &there) == 0)
            return Error{EEXIST, "create " + target_};
        // O_TMPFILE: until it is linked in, a kill leaves nothing. It is linked
        // in through /proc, so only where /proc is there.
        const std::string folder = FolderPart(target_).empty() ? std::string(".") : std::string(FolderPart(target_));
        if (::access("/proc/self/fd", X_OK) == 0)
            fd_.Reset(
                RetryOnInterrupt([&] { return Sys().open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); }));
        if (fd_.IsValid()) {
            unnamed_ = true;
            HoldWhileWriting(fd_.Get());
            return {};
        }
        // No unnamed file here: a temporary name, whose failure tells what is wrong.
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string path = TemporaryPathBeside(target_);
            fd_.Reset(OpenNew(path));
            if (fd_.IsValid()) {
                HoldWhileWriting(fd_.Get());
                temporary_.Take(std::move(path));
                return {};
            }
            if (errno != EEXIST) return Failure("create", path);
        }
        return Error{EEXIST, "create a temporary file beside " + target_};
    }

    int Fd() const { return fd_.Get(); }

    // Closes the finished file and gives it the target's name.
    Result<void> Commit() {
        if (unnamed_) {
            if (auto linked = LinkUnnamed(); !linked) return linked;
        }
        // close reports late write errors (quota, network file systems).
        if (::close(fd_.Release()) != 0 && errno != EINTR) return Failure("write", target_);
        if (!temporary_.Path().empty()) {
            if (auto placed = RenameIntoPlace(temporary_.Path(), target_, existing_); !placed) return placed;
            temporary_.Release();
        }
        madeInPlace_.Release();
        return {};
    }

private:
    static int OpenNew(const std::string& path) {
        return RetryOnInterrupt(
            [&] { return Sys().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600); });
    }

    // A new target is linked in directly (which fails on a name taken
    // meanwhile); one that replaces a file is linked beside it and renamed over it.
    Result<void> LinkUnnamed() {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_.Get());
        if (existing_ == Existing::Keep) {
            if (::linkat(AT_FDCWD, self, AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return Failure("create", target_);
            return {};
        }
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string path = TemporaryPathBeside(target_);
            if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_.Take(std::move(path));
                return {};
            }
            if (errno != EEXIST) return Failure("create", path);
        }
        return Error{EEXIST, "create a temporary file beside " + target_};
    }

    std::string target_;
    Existing existing_;
    UniqueFd fd_;
    bool unnamed_ = false;
    TemporaryName temporary_;    // a named temporary file, until renamed into place
    TemporaryName madeInPlace_;  // the target itself, until complete
};

// The permissions to give a copy once it has the source's owner, or failed to.
mode_t PermissionsAfterOwner(const NodeStatus& source, bool ownerKept) {
    const auto permissions = static_cast<mode_t>(source.permissions);
    // Set-ID bits would lend the rights of whoever owns the copy, so they go when the owner was
    // not kept: 04755 becomes 0755, while 0644 stays as it is.
    return ownerKept ? permissions : permissions & ~static_cast<mode_t>(S_ISUID | S_ISGID);
}

bool KeepOwner(int fd, const NodeStatus& source) {
    // Ordinary users may not give files away, so failure is an answer for PermissionsAfterOwner
    // and does not end the copy.
    return Sys().fchown(fd, static_cast<uid_t>(source.owner), static_cast<gid_t>(source.group)) == 0;
}

bool CopyFileRangeUnsupported(int code) {
    return code == EXDEV || code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == EBADF;
}

// Copies from the current offsets with read and write, for file systems that
// refuse copy_file_range.
Result<bool> CopyByReading(int in, int out, const std::string& from, const std::string& to,
                           const ByteProgress& progress) {
    constexpr std::size_t kBuffer = std::size_t{1} << 17;
    std::vector<char> buffer(kBuffer);
    while (true) {
        const ssize_t got = RetryOnInterrupt([&] { return ::read(in, buffer.data(), buffer.size()); });
        if (got < 0) return Failure("read", from);
        if (got == 0) return true;
        std::size_t written = 0;
        // write may take less than it was given: of 131072 bytes read, a first write of 100000
        // leaves 31072 for the next round.
        while (written < static_cast<std::size_t>(got)) {
            const ssize_t put = RetryOnInterrupt(
                [&] { return Sys().write(out, buffer.data() + written, static_cast<std::size_t>(got) - written); });
            if (put < 0) return Failure("write", to);
            written += static_cast<std::size_t>(put);
        }
        // False means the caller asked to stop, which is kept apart from an Error; the partial
        // output is left for the caller to discard.
        if (!progress(static_cast<std::uint64_t>(got))) return false;
    }
}

Result<bool> CopyBytes(int in, int out, const std::string& from, const std::string& to, const ByteProgress& progress) {
    // The kernel moves the bytes (or shares the blocks); chunks keep the
    // progress and a stop request responsive.
    constexpr std::size_t kChunk = std::size_t{1} << 23;
    // The fallback is allowed only before any bytes have moved. Later, the same codes are reported
    // as failures of a copy already under way.
    bool first = true;
    while (true) {
        const ssize_t moved =
            RetryOnInterrupt([&] { return Sys().copy_file_range(in, nullptr, out, nullptr, kChunk, 0); });
        // Zero bytes moved marks the end of the source, so an unfinished copy has to show up as a
        // negative result.
        if (moved == 0) return true;
        if (moved < 0) {
            if (first && CopyFileRangeUnsupported(errno)) return CopyByReading(in, out, from, to, progress);
            return Error{errno, "write " + to};
        }
        first = false;
        if (!progress(static_cast<std::uint64_t>(moved))) return false;
    }
}

}  // namespace

Result<std::optional<NodeStatus>> FindNode(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // A missing entry is a normal answer, an empty optional. Other failures, such as a parent
        // that may not be searched, stay errors. Because of lstat, a dangling link counts as
        // found.
        if (errno == ENOENT) return std::optional<NodeStatus>();
        return Failure("stat", path);
    }
    return std::optional<NodeStatus>(StatusOf(info));
}

Result<std::vector<Node>> ListNodes(const std::string& folder, ListDetail detail) {
    auto opened = posix::OpenFolder(folder, FolderLink::Refuse);
    if (!opened) return opened.error();
    const int folderFd = opened->Get();
    auto scan = posix::ScanOpenFolder(folderFd, folder);
    if (!scan) return scan.error();
    std::vector<Node> nodes;
    nodes.reserve(scan->entries.size());
    for (const ScannedEntry& entry : scan->entries) {
        Node node{std::string(scan->Name(entry)), {}};
        if (detail == ListDetail::Full || entry.kind == EntryKind::Unknown) {
            struct stat info {};
            if (::fstatat(folderFd, node.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return Failure("read folder", folder);
            node.status = StatusOf(info);
        } else {
            node.status.kind = entry.kind;  // the scan never leaves Absent
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

Result<bool> CopyFileContents(const std::string& from, const std::string& to, const NodeStatus& source,
                              Existing existing, const ByteProgress& progress) {
    UniqueFd in(RetryOnInterrupt([&] { return Sys().open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0); }));
    if (!in.IsValid()) return Failure("open", from);
    CopyOutput out(to, existing);
    if (auto opened = out.Open(source.size); !opened) return opened.error();
    auto copied = CopyBytes(in.Get(), out.Fd(), from, to, progress);
    if (!copied || !copied.value()) return copied;
    timespec times[2];
    TimesOf(source, times);
    const mode_t permissions = PermissionsAfterOwner(source, KeepOwner(out.Fd(), source));
    if (::fchmod(out.Fd(), permissions) != 0) return Failure("set permissions", to);
    if (::futimens(out.Fd(), times) != 0) return Failure("set times", to);
    if (auto placed = out.Commit(); !placed) return placed.error();
    return true;
}

void RemoveStaleCopies(const std::string& folder) {
    auto listed = ListNodes(folder, ListDetail::KindOnly);
    if (!listed) return;
    for (const Node& node : listed.value()) {
        const std::optional<pid_t> owner = TemporaryNameOwner(node.name);
        if (!owner || node.status.kind == EntryKind::Folder) continue;
        // A process that still runs (or that we may not signal) may still be copying.
        if (*owner == ::getpid() || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
        const std::string path = JoinPath(folder, node.name);
        UniqueFd held;
        if (!HeldByACopy(path, held)) (void)::unlink(path.c_str());
    }
}

Result<void> CopyLink(const std::string& from, const std::string& to, const NodeStatus& source, Existing existing) {
    std::string target(256, '\0');
    while (true) {
        const ssize_t length = ::readlink(from.c_str(), target.data(), target.size());
        if (length < 0) return Failure("read link", from);
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    TemporaryName temporary;
    for (int attempt = 0; attempt < 8 && temporary.Path().empty(); ++attempt) {
        std::string path = TemporaryPathBeside(to);
        if (::symlink(target.c_str(), path.c_str()) == 0) temporary.Take(std::move(path));
        else if (errno != EEXIST) return Failure("create link", to);
    }
    if (temporary.Path().empty()) return Error{EEXIST, "create a temporary link beside " + to};
    timespec times[2];
    TimesOf(source, times);
    if (::utimensat(AT_FDCWD, temporary.Path().c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return Failure("set times", to);
    if (auto placed = RenameIntoPlace(temporary.Path(), to, existing); !placed) return placed;
    temporary.Release();
    return {};
}

Result<void> MakeOwnerOnlyFolder(const std::string& path) {
    // Mode 0700 keeps others out while the folder is filled; ApplyFolderStatus opens it up
    // afterwards. An existing folder is an error here, unlike in MakeFolders.
    if (::mkdir(path.c_str(), 0700) != 0) return Failure("make folder", path);
    return {};
}

Result<void> ApplyFolderStatus(const std::string& path, const NodeStatus& source) {
    // Working through one descriptor makes sure that owner, permissions and times all reach the
    // same folder, even if the path is renamed meanwhile.
    UniqueFd folder(
        RetryOnInterrupt([&] { return Sys().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW, 0); }));
    if (!folder.IsValid()) return Failure("open folder", path);
    const mode_t permissions = PermissionsAfterOwner(source, KeepOwner(folder.Get(), source));
    if (::fchmod(folder.Get(), permissions) != 0) return Failure("set permissions", path);
    timespec times[2];
    TimesOf(source, times);
    if (::futimens(folder.Get(), times) != 0) return Failure("set times", path);
    return {};
}

Result<void> MakeFolders(const std::string& path) {
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        // Empty parts are skipped: "/a//b" makes "/a" and then "/a//b", with nothing tried for the
        // leading or the doubled slash.
        if (end > at) {
            const std::string prefix = path.substr(0, end);
            if (::mkdir(prefix.c_str(), 0777) != 0) {
                const int code = errno;
                struct stat info {};
                // An existing folder is fine, also when another process has just made it, and stat
                // lets a link to a folder pass. Any other existing entry is reported as ENOTDIR.
                if (code != EEXIST || ::stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                    return Error{code == EEXIST ? ENOTDIR : code, "make folder " + prefix};
            }
        }
        at = end + 1;
    }
    return {};
}

Result<void> MoveNode(const std::string& from, const std::string& to, Existing existing) {
    if (existing == Existing::Replace) {
        // Moving to another file system fails with EXDEV, which IsCrossDeviceError recognizes;
        // nothing is copied here.
        if (::rename(from.c_str(), to.c_str()) != 0) return Failure("move", from);
        return {};
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return Failure("move", from);
    // Without the no-replace rename the check and the rename are two steps.
    struct stat info {};
    // Hard links cannot stand in here as they do in RenameIntoPlace, because folders cannot be
    // hard linked. lstat also notices a dangling link at the target.
    if (::lstat(to.c_str(), &info) == 0) return Error{EEXIST, "move " + from};
    if (::rename(from.c_str(), to.c_str()) != 0) return Failure("move", from);
    return {};
}

Result<void> RemoveNode(const std::string& path, EntryKind kind) {
    if (kind == EntryKind::Folder) {
        if (::rmdir(path.c_str()) != 0) return Failure("remove folder", path);
    } else if (::unlink(path.c_str()) != 0) {
        return Failure("remove", path);
    }
    return {};
}

Result<std::string> CanonicalPath(const std::string& path) {
    // Passing null makes realpath allocate the result. Every part of the path has to exist, and
    // links are resolved.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return Failure("resolve", path);
    std::string result(resolved);
    std::free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath's buffer
    return result;
}

bool IsAlreadyExistsError(const Error& error) { return error.code == EEXIST; }

bool IsCrossDeviceError(const Error& error) { return error.code == EXDEV; }

// These give conditions found without a failing system call an errno code, so they can be handled
// like the rest.
Error FolderInTheWay(const std::string& context) { return Error{EISDIR, context}; }
Error NonFolderInTheWay(const std::string& context) { return Error{ENOTDIR, context}; }
Error UnsupportedEntry(const std::string& context) { return Error{ENOTSUP, context}; }
Error InvalidTarget(const std::string& context) { return Error{EINVAL, context}; }
Error MissingEntry(const std::string& context) { return Error{ENOENT, context}; }

}  // namespace platform
