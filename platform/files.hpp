// Files, file status, folder listing, the current folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// Times are in the host interface's unit: 100 ns ticks since 1601-01-01 UTC.
using FileTime = std::uint64_t;

FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);
std::int64_t UnixSecondsFromFileTime(FileTime time);

struct FileStatus {
    bool isDirectory = false;
    bool isRegular = false;
    bool isSymlink = false;  // the name itself is a link (the rest describes its target)
    bool isHidden = false;   // Windows' hidden attribute; POSIX: never
    bool isReadOnly = false;
    std::uint64_t size = 0;
    FileTime creationTime = 0;
    FileTime accessTime = 0;
    FileTime writeTime = 0;
};

struct FolderEntry {
    std::string name;
    FileStatus status;
};

// An open file, closed when the object goes. Move-only.
class File {
public:
    File() = default;
    // Takes ownership of a descriptor (POSIX) or HANDLE (Windows).
    explicit File(std::intptr_t nativeHandle) : handle_(nativeHandle) {}
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // A new file that must not exist yet, readable and writable by its owner only.
    static Result<File> CreateExclusive(const std::string& path);
    // An existing file, opened for writing and emptied.
    static Result<File> OpenTruncated(const std::string& path);
    // An existing file, opened for writing from its start as it is.
    static Result<File> OpenForWriting(const std::string& path);
    // An existing file, every write going to its end.
    static Result<File> OpenForAppending(const std::string& path);
    static Result<File> OpenForReading(const std::string& path);

    bool IsOpen() const;
    // The descriptor (POSIX) or HANDLE (Windows), still owned by the File.
    std::intptr_t NativeHandle() const { return handle_; }
    Result<void> WriteAll(std::string_view bytes);
    // Reads up to size bytes; 0 at the end of the file.
    Result<std::size_t> Read(char* buffer, std::size_t size);
    // Reads up to size bytes from offset; 0 at or past the end. Mixing it with
    // Read leaves Read's position unspecified.
    Result<std::size_t> ReadAt(char* buffer, std::size_t size, std::uint64_t offset);
    // Its size now; another process may be writing it.
    Result<std::uint64_t> Size() const;
    // Up to maxBytes from its end, without moving the file position.
    Result<std::string> ReadTail(std::size_t maxBytes) const;
    // Appends the whole content of source (read from its start) to this file.
    Result<void> AppendContentsOf(File& source);
    Result<void> Close();

private:
    std::intptr_t handle_ = -1;
};

Result<FileStatus> GetFileStatus(const std::string& path);
bool IsDirectory(const std::string& path);
bool PathExists(const std::string& path);

Result<void> RemoveFile(const std::string& path);
// Renames from over to, replacing to atomically where the system can.
Result<void> ReplaceFile(const std::string& from, const std::string& to);
Result<void> MakeFolder(const std::string& path);
// The folder and every missing folder above it; nothing when it exists.
Result<void> MakeFolders(const std::string& path);
// A new folder that only its owner can enter, read or write (a run's own
// configuration, a copy still being filled).
Result<void> MakeOwnerOnlyFolder(const std::string& path);
// The folder and everything in it; a link inside is removed, never followed.
Result<void> RemoveFolderTree(const std::string& path);

Result<std::string> ReadWholeFile(const std::string& path);
// Writes through a new file beside path, then renames it over path.
Result<void> WriteFileAtomically(const std::string& path, std::string_view content);

// Every entry but "." and "..", in the order the system gives them, each
// described (a link by its target, a dangling one by itself; one that
// vanished meanwhile with a zero status); however long the path. The folder
// scan (platform/folder_scan.hpp) in one call.
Result<std::vector<FolderEntry>> ListFolder(const std::string& path);

Result<std::string> CurrentFolder();
Result<void> ChangeFolder(const std::string& path);

// The folder for temporary files: on POSIX TMP, else TMPDIR, else /tmp, each only
// when it names an existing folder; on Windows TMP when it is a folder. "" means
// the current folder.
std::string TemporaryFolder();
// The folders to try for temporary files, in order, each named whatever it
// holds: on POSIX TMP, TMPDIR, /tmp; on Windows TMP, TEMP; then the user's
// private cache folder (made when missing, left out when it cannot be used).
// Never the current folder.
std::vector<std::string> TemporaryFolderCandidates();

struct CreatedFile {
    std::string path;
    File file;  // open for reading and writing
};

// Creates a new, empty, owner-only file named folder + prefix + a unique part,
// and returns its name (and, with CreateUniqueOpenFile, the file as created).
// Never reuses an existing name.
Result<std::string> CreateUniqueFile(const std::string& folder, std::string_view prefix);
Result<CreatedFile> CreateUniqueOpenFile(const std::string& folder, std::string_view prefix);
// The same for an owner-only folder.
Result<std::string> CreateUniqueFolder(const std::string& folder, std::string_view prefix);

}  // namespace platform
