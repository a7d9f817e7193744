/*
 * Wraps POSIX calls for one open file and for paths, turning a failed call into an Error that
 * carries errno wherever the signature returns a Result. A File owns one descriptor in handle_,
 * where a negative value means none. The open functions all pass through OpenWith, and the reads
 * and writes then act on that descriptor until Close or the destructor gives it up. The path
 * functions below hold no state, but ChangeFolder alters the whole process.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/files_backend.hpp"
#include "platform/path.hpp"
#include "platform/posix/file_status.hpp"
#include "platform/posix/system_calls.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/user_files.hpp"

namespace platform {

using posix::RetryOnInterrupt;
using posix::UniqueFd;

// Reads errno itself, so it must come straight after the failing call; another call in between
// could overwrite the code.
static Error Failure(const char* what, const std::string& path) { return Error{errno, std::string(what) + " " + path}; }

// --- File ------------------------------------------------------------------------

File::~File() {
    // A close error is lost here; a writer that needs to know of it calls Close first.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// The source is left with -1, so just one of the two objects closes the descriptor.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

static Result<File> OpenWith(const std::string& path, int flags, mode_t mode, const char* what);

Result<File> File::CreateExclusive(const std::string& path) {
    // O_EXCL makes a taken name fail with EEXIST, the code IsAlreadyExists tests for.
    return OpenWith(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600, "create");
}

Result<File> File::OpenTruncated(const std::string& path) {
    // Without O_CREAT a missing file is an error, not a new file. O_NOFOLLOW refuses a link only
    // as the last part of the path.
    return OpenWith(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0, "open");
}

Result<File> File::OpenForWriting(const std::string& path) {
    // Nothing is truncated: old bytes stay wherever the new ones don't reach.
    return OpenWith(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0, "open");
}

Result<File> File::OpenForAppending(const std::string& path) {
    return OpenWith(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0, "open");
}

Result<std::uint64_t> File::Size() const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) return Error{errno, "stat"};
    return static_cast<std::uint64_t>(info.st_size);
}

Result<std::string> File::ReadTail(std::size_t maxBytes) const {
    auto size = Size();
    if (!size) return size.error();
    // With 10 bytes and maxBytes 4, start is 6; with 3 bytes it is 0 and the whole file is read.
    const std::uint64_t start = size.value() > maxBytes ? size.value() - maxBytes : 0;
    std::string tail(static_cast<std::size_t>(size.value() - start), '\0');
    const ssize_t got = RetryOnInterrupt(
        [&] { return ::pread(static_cast<int>(handle_), tail.data(), tail.size(), static_cast<off_t>(start)); });
    if (got < 0) return Error{errno, "read"};
    // The file may have shrunk since Size, so the unread zero filler is cut off.
    tail.resize(static_cast<std::size_t>(got));
    return tail;
}

// Unlike the other opens, this one follows a link in the last place.
Result<File> File::OpenForReading(const std::string& path) { return OpenWith(path, O_RDONLY | O_CLOEXEC, 0, "open"); }

static Result<File> OpenWith(const std::string& path, int flags, mode_t mode, const char* what) {
    const int fd = RetryOnInterrupt([&] { return posix::Sys().open(path.c_str(), flags, mode); });
    if (fd < 0) return Failure(what, path);
    return File(fd);
}

bool File::IsOpen() const { return handle_ >= 0; }

// One write may take only part of the bytes, so the rest is offered again: 6 taken of 10 leaves 4.
// After an error, the part already written stays in the file.
Result<void> File::WriteAll(std::string_view bytes) {
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        const ssize_t written = RetryOnInterrupt([&] { return posix::Sys().write(fd, bytes.data(), bytes.size()); });
        if (written < 0) return Error{errno, "write"};
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<std::size_t> File::Read(char* buffer, std::size_t size) {
    const ssize_t got = RetryOnInterrupt([&] { return ::read(static_cast<int>(handle_), buffer, size); });
    if (got < 0) return Error{errno, "read"};
    return static_cast<std::size_t>(got);
}

// Leaves the file position alone, so it doesn't disturb a sequence of Read calls.
Result<std::size_t> File::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) {
    const ssize_t got = RetryOnInterrupt(
        [&] { return posix::Sys().pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset)); });
    if (got < 0) return Error{errno, "read"};
    return static_cast<std::size_t>(got);
}

// Takes source from its first byte, wherever its position stands, and writes at this file's own
// position, or at its end if opened for appending.
Result<void> File::AppendContentsOf(File& source) {
    const int from = static_cast<int>(source.handle_);
    const int to = static_cast<int>(handle_);
    loff_t offset = 0;
    // copy_file_range lets the kernel move the bytes (or share the blocks); the
    // plain loop is for file systems that refuse it.
    while (true) {
        const ssize_t moved =
            RetryOnInterrupt([&] { return ::copy_file_range(from, &offset, to, nullptr, 1 << 30, 0); });
        if (moved == 0) return {};
        // Any failure leads to the plain loop, even after some chunks went through. An output
        // opened with O_APPEND always ends up there, as copy_file_range refuses it.
        if (moved < 0) break;
    }
    // The kernel advanced offset but not source's position, so Read must be moved past what was
    // already copied.
    if (::lseek(from, offset, SEEK_SET) < 0) return Error{errno, "seek"};
    char buffer[1 << 16];
    while (true) {
        auto got = source.Read(buffer, sizeof buffer);
        if (!got) return got.error();
        if (got.value() == 0) return {};
        if (auto put = WriteAll({buffer, got.value()}); !put) return put;
    }
}

Result<void> File::Close() {
    if (handle_ < 0) return {};
    // Cleared before the close, so that even after a failure the destructor can't close a number
    // that may by then belong to another file.
    const int fd = static_cast<int>(std::exchange(handle_, -1));
    if (::close(fd) != 0 && errno != EINTR) return Error{errno, "close"};
    return {};
}

// --- Status ------------------------------------------------------------------------

Result<FileStatus> GetFileStatus(const std::string& path) {
    struct stat info {};
    // Follows links, so a dangling link fails here; the lstat below only adds whether the path
    // itself is a link.
    if (::stat(path.c_str(), &info) != 0) return Failure("stat", path);
    FileStatus status = posix::StatusFrom(info);
    struct stat link {};
    status.isSymlink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    return status;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat info {};
    // A dangling link counts as existing, since the name is taken.
    return ::lstat(path.c_str(), &info) == 0;
}

Result<void> RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return Failure("remove", path);
    return {};
}

Result<void> ReplaceFile(const std::string& from, const std::string& to) {
    // Replaces an existing file in one step, but fails with EXDEV across file systems.
    if (::rename(from.c_str(), to.c_str()) != 0) return Failure("rename", from);
    return {};
}

Result<void> MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0) return Failure("mkdir", path);
    return {};
}

// --- Folders -------------------------------------------------------------------------

Result<std::string> CurrentFolder() {
    std::string buffer(4096, '\0');
    // ERANGE means the buffer is too small: 4096 grows to 8192 and so on.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return Error{errno, "getcwd"};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

Result<void> ChangeFolder(const std::string& path) {
    if (::chdir(path.c_str()) != 0) return Failure("chdir", path);
    return {};
}

std::vector<std::string> TemporaryFolderCandidates() {
    std::vector<std::string> folders;
    // Candidates are listed in order of preference without a check that they exist, unlike in
    // TemporaryFolder.
    for (const char* name : {"TMP", "TMPDIR"}) {
        const auto value = GetEnvironment(name);
        if (value && !value->empty()) folders.push_back(*value);
    }
    folders.emplace_back("/tmp");
    // Never the current folder: that is the panel's, often a working copy.
    if (auto cache = PrivateFolder(UserFolder::Cache)) folders.push_back(std::move(cache.value));
    return folders;
}

std::string TemporaryFolder() {
    for (const char* name : {"TMP", "TMPDIR"}) {
        const auto value = GetEnvironment(name);
        if (value && !value->empty() && IsDirectory(*value)) return *value;
    }
    if (IsDirectory("/tmp")) return "/tmp";
    return "";
}

namespace files_backend {

bool IsAlreadyExists(int code) { return code == EEXIST; }

// The process id fills the upper half and leaves the low 32 bits zero: id 5 gives 21474836480.
std::uint64_t ProcessSeed() { return static_cast<std::uint64_t>(::getpid()) << 32; }

}  // namespace files_backend

}  // namespace platform
