/*
 * Wraps a Win32 file handle in File, which owns it and closes it once, and offers the path
 * operations around it: status, making, renaming and removing entries, and finding the current and
 * temporary folders. The File functions that open a path all go through OpenWith and so share one
 * sharing mode. Paths are widened by WidePath before the system sees them, except for the current
 * folder, which uses the ANSI calls. Errors are mostly built from the thread's last error code, so
 * they must be made before another system call can overwrite it.
 */
#include <utility>
#include <vector>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/files_backend.hpp"
#include "platform/path.hpp"
#include "platform/user_files.hpp"
#include "platform/win32/file_status.hpp"
#include "platform/win32/owner_only_security.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

using win32::HandleFrom;
using win32::LastError;
using win32::NativeFrom;
using win32::OwnerOnlySecurity;
using win32::WidePath;

// Call it straight after the failing call. The braces evaluate in order, so the code is fetched
// before the strings are built, whose allocations could change it.
static Error Failure(const char* what, const std::string& path) {
    return Error{LastError(), std::string(what) + " " + path};
}

// --- File ------------------------------------------------------------------------

static void CloseFileHandle(std::intptr_t handle) {
    if (handle != -1) ::CloseHandle(HandleFrom(handle));
}

// A close error is lost here; a writer that must know whether closing worked calls Close first.
File::~File() { CloseFileHandle(handle_); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the handle and then keep its stale number.
    if (this != &other) {
        CloseFileHandle(handle_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

namespace {

// Sharing everything: our own later open, rename or delete of the same file
// (the capture is reopened, combined and renamed over) must never fail
// because another handle to it is still open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path must exist or not as the disposition demands. No reparse flag is passed, so a link is
// followed to its target.
Result<File> OpenWith(const std::string& path, DWORD access, DWORD disposition, SECURITY_ATTRIBUTES* security,
                      const char* what) {
    const auto wide = WidePath(path);
    if (!wide) return Failure(what, path);
    HANDLE handle =
        ::CreateFileW(wide->c_str(), access, kShareAll, security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failure(what, path);
    return File(NativeFrom(handle));
}

}  // namespace

// CREATE_NEW fails when the name is taken, with a code IsAlreadyExists recognises, so a caller can
// try another name. The security object must live until the file is created, as its attributes are
// passed by pointer.
Result<File> File::CreateExclusive(const std::string& path) {
    OwnerOnlySecurity security;
    if (!security.IsValid()) return Failure("security for", path);
    return OpenWith(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, security.Attributes(), "create");
}

Result<File> File::OpenTruncated(const std::string& path) {
    return OpenWith(path, GENERIC_WRITE, TRUNCATE_EXISTING, nullptr, "open");
}

// Keeps the old content and starts at offset 0, so writes overlay the beginning; OpenTruncated
// empties the file first.
Result<File> File::OpenForWriting(const std::string& path) {
    return OpenWith(path, GENERIC_WRITE, OPEN_EXISTING, nullptr, "open");
}

// With append access but no general write access, the system puts every write at the file's
// current end, wherever the handle's position is.
Result<File> File::OpenForAppending(const std::string& path) {
    return OpenWith(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_EXISTING, nullptr, "open");
}

Result<File> File::OpenForReading(const std::string& path) {
    return OpenWith(path, GENERIC_READ, OPEN_EXISTING, nullptr, "open");
}

Result<std::uint64_t> File::Size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(HandleFrom(handle_), &size)) return Error{LastError(), "size"};
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Gives the last maxBytes bytes, or the whole file if it is shorter: of 10,000 bytes with a limit
// of 4,096, reading starts at 5,904.
Result<std::string> File::ReadTail(std::size_t maxBytes) const {
    auto size = Size();
    if (!size) return size.error();
    const std::uint64_t start = size.value() > maxBytes ? size.value() - maxBytes : 0;
    std::string tail(static_cast<std::size_t>(size.value() - start), '\0');
    // A read at an offset of its own leaves the handle's position alone only
    // for overlapped handles; the file is read through a handle of its own.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(start);
    at.OffsetHigh = static_cast<DWORD>(start >> 32);
    DWORD got = 0;
    if (!tail.empty() && !::ReadFile(HandleFrom(handle_), tail.data(), static_cast<DWORD>(tail.size()), &got, &at))
        return Error{LastError(), "read"};
    // The file may have shrunk since Size was asked; only the bytes really read are kept.
    tail.resize(got);
    return tail;
}

bool File::IsOpen() const { return handle_ != -1; }

// WriteFile takes a 32-bit length, so large content goes out in pieces of at most 1 GiB, and the
// loop goes on from what was really written. Empty content succeeds without a call.
Result<void> File::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(HandleFrom(handle_), bytes.data(), piece, &written, nullptr))
            return Error{LastError(), "write"};
        bytes.remove_prefix(written);
    }
    return {};
}

// Returns 0 at the end of the data, and may return fewer bytes than asked for before that, so
// callers loop until 0.
Result<std::size_t> File::Read(char* buffer, std::size_t size) {
    DWORD got = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(HandleFrom(handle_), buffer, piece, &got, nullptr)) {
        // On a pipe this only means that the writing end was closed, which is the normal end of
        // the data.
        if (::GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
        return Error{LastError(), "read"};
    }
    return static_cast<std::size_t>(got);
}

Result<std::size_t> File::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) {
    OVERLAPPED at{};
    // The offset travels as two 32-bit halves: 5 GiB (0x140000000) gives 0x40000000 here and 1 in
    // OffsetHigh.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(HandleFrom(handle_), buffer, piece, &got, &at)) {
        // A read at an explicit offset at or past the end fails with this code instead of
        // succeeding with 0 bytes; both mean the end here.
        if (::GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
        return Error{LastError(), "read"};
    }
    return static_cast<std::size_t>(got);
}

// Copies source from its first byte, wherever its position was, and leaves it at the end. If a
// write fails, the part already copied stays.
Result<void> File::AppendContentsOf(File& source) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(HandleFrom(source.handle_), start, nullptr, FILE_BEGIN)) return Error{LastError(), "seek"};
    std::string buffer(1 << 20, '\0');
    while (true) {
        auto got = source.Read(buffer.data(), buffer.size());
        if (!got) return got.error();
        if (got.value() == 0) return {};
        if (auto put = WriteAll({buffer.data(), got.value()}); !put) return put;
    }
}

Result<void> File::Close() {
    if (handle_ == -1) return {};
    // The handle is given up before the close is tried, so neither the destructor nor a second
    // Close can close it again, even after a failure. WritePrivateFile relies on this when it
    // cleans up.
    HANDLE handle = HandleFrom(std::exchange(handle_, -1));
    if (!::CloseHandle(handle)) return Error{LastError(), "close"};
    return {};
}

// --- Status ------------------------------------------------------------------------

namespace {

// What a link points to, through a handle opened on the target.
Result<FileStatus> TargetStatus(const std::wstring& wide, const std::string& path) {
    // Backup semantics are needed to open a folder at all, and asking only for attributes needs no
    // right to read the content.
    win32::UniqueHandle target(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.IsValid()) return Failure("stat", path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(target.Get(), &info)) return Failure("stat", path);
    return win32::StatusFrom(info.dwFileAttributes, info.ftCreationTime, info.ftLastAccessTime, info.ftLastWriteTime,
                             info.nFileSizeHigh, info.nFileSizeLow);
}

}  // namespace

// The attribute query describes a link itself, so a reparse point takes a second query on its
// target. A link whose target is gone is therefore an error here, though PathExists says true.
Result<FileStatus> GetFileStatus(const std::string& path) {
    const auto wide = WidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!wide || !::GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) return Failure("stat", path);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        auto target = TargetStatus(*wide, path);
        if (!target) return target.error();
        target->isSymlink = true;
        return target;
    }
    return win32::StatusFrom(data.dwFileAttributes, data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime,
                             data.nFileSizeHigh, data.nFileSizeLow);
}

namespace {

DWORD AttributesOf(const std::string& path) {
    const auto wide = WidePath(path);
    return wide ? ::GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

// A folder; false (the last error set) where it could not be made.
bool MadeFolder(const std::string& path, SECURITY_ATTRIBUTES* security) {
    const auto wide = WidePath(path);
    return wide && ::CreateDirectoryW(wide->c_str(), security);
}

}  // namespace

bool IsDirectory(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    // The invalid value has every bit set, the directory bit included, so a missing path would
    // pass as a folder without the first test.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PathExists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

Result<void> RemoveFile(const std::string& path) {
    const auto wide = WidePath(path);
    if (!wide || !::DeleteFileW(wide->c_str())) return Failure("remove", path);
    return {};
}

Result<void> ReplaceFile(const std::string& from, const std::string& to) {
    const auto source = WidePath(from);
    // The second path is converted only if the first could be, so the last error still belongs to
    // the step that failed.
    const auto target = source ? WidePath(to) : std::nullopt;
    // Replaces an existing target. Copying is not allowed as a fallback, so a move to another
    // volume fails.
    if (!target || !::MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING))
        return Failure("rename", from);
    return {};
}

Result<void> MakeFolder(const std::string& path) {
    if (!MadeFolder(path, nullptr)) return Failure("mkdir", path);
    return {};
}

Result<void> MakeOwnerOnlyFolder(const std::string& path) {
    OwnerOnlySecurity security;
    if (!security.IsValid()) return Failure("security for", path);
    if (!MadeFolder(path, security.Attributes())) return Failure("mkdir", path);
    return {};
}

Result<void> MakeFolders(const std::string& path) {
    // Runs one past the last character, so the final part is made without a trailing separator
    // too: "C:\a\b" tries "C:\a", then "C:\a\b".
    for (std::size_t end = 0; end <= path.size(); ++end) {
        if (end < path.size() && !IsPathSeparator(path[end])) continue;
        const std::string prefix = path.substr(0, end);
        // A drive ("C:") or the start of a network name is no folder to make.
        if (prefix.empty() || prefix.back() == ':' || IsPathSeparator(prefix.back())) continue;
        if (!MadeFolder(prefix, nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return Failure("make folder", prefix);
    }
    // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so only this test shows
    // that a folder is there.
    if (!IsDirectory(path)) return Error{ERROR_DIRECTORY, "make folder " + path};
    return {};
}

// --- Folders -------------------------------------------------------------------------

Result<std::string> CurrentFolder() {
    std::string buffer(MAX_PATH, '\0');
    while (true) {
        const DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return Error{LastError(), "GetCurrentDirectory"};
        // On success the length leaves out the terminator; otherwise it is the size needed,
        // terminator included. The loop asks again, since the folder may have changed in between.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

// The current folder belongs to the whole process, so this changes what relative paths mean in
// every thread.
Result<void> ChangeFolder(const std::string& path) {
    if (!::SetCurrentDirectoryA(path.c_str())) return Failure("chdir", path);
    return {};
}

// In order of preference. The two variables' values are passed on without a check that the folder
// exists.
std::vector<std::string> TemporaryFolderCandidates() {
    std::vector<std::string> folders;
    for (const char* name : {"TMP", "TEMP"}) {
        const auto value = GetEnvironment(name);
        if (value && !value->empty()) folders.push_back(*value);
    }
    // Never the current folder: that is the panel's, often a working copy.
    if (auto cache = PrivateFolder(UserFolder::Cache)) folders.push_back(std::move(cache.value));
    return folders;
}

// Looks at TMP alone; an empty result means that it names no existing folder.
std::string TemporaryFolder() {
    const auto value = GetEnvironment("TMP");
    if (value && !value->empty() && IsDirectory(*value)) return *value;
    return "";
}

namespace files_backend {

// Making a file reports the first code for a taken name, making a folder the second.
bool IsAlreadyExists(int code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }

std::uint64_t ProcessSeed() {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    // The process id in the upper half keeps two processes apart that read the same counter value.
    return (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^ static_cast<std::uint64_t>(now.QuadPart);
}

}  // namespace files_backend

}  // namespace platform
