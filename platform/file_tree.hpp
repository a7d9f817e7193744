// The file system as the console host's file operations need it: entries
// described without following links, files copied so that they appear under
// their name only when complete, entries moved and removed one by one.
// POSIX only (the console host runs on Linux).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/entry_state.hpp"
#include "platform/files.hpp"  // MakeFolders, MakeOwnerOnlyFolder
#include "platform/result.hpp"

namespace platform {

struct Timestamp {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

// An entry itself: a link is described as a link, never by its target.
struct NodeStatus {
    EntryKind kind = EntryKind::Other;  // File, Folder, Link or Other
    std::uint32_t permissions = 0;      // the mode's permission bits, set-id and sticky bits included
    std::uint64_t size = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Timestamp accessTime;
    Timestamp writeTime;
};

struct Node {
    std::string name;
    NodeStatus status;
};

// The entry's status; nullopt when nothing has that name.
Result<std::optional<NodeStatus>> FindNode(const std::string& path);

enum class ListDetail { KindOnly, Full };
// Every entry but "." and ".." (the folder scan's, platform/folder_scan.hpp);
// KindOnly fills only the kind (a status call only where the folder search
// gives none), Full the whole status. A link in the folder's place is
// refused, never listed.
Result<std::vector<Node>> ListNodes(const std::string& folder, ListDetail detail);

// Whether an existing target may be replaced. Keep fails with the "already
// exists" error even when the target appears while the work is under way.
enum class Existing { Keep, Replace };

// Called with the bytes copied since the last call; false stops the copy.
using ByteProgress = std::function<bool(std::uint64_t bytes)>;

// Copies a regular file with its permissions and times. A file that replaces
// another, and a new one over 1 MB, is written as an unnamed file (or, where
// the file system has none, under a temporary name beside the target) and gets
// the target's name once complete; a smaller new file is made under its name
// (it is written in one call) and removed again when the copy fails or stops.
// The owner is kept where the system allows; where not, the set-user-ID and
// set-group-ID bits are dropped (a copy must not run with the copier's
// rights). False when progress stopped it. On failure or stop nothing of the
// copy is left and an existing target is untouched.
Result<bool> CopyFileContents(const std::string& from, const std::string& to, const NodeStatus& source,
                              Existing existing, const ByteProgress& progress);
// Removes the temporary files in folder that a copy left when its process was
// killed (the process named in them is gone).
void RemoveStaleCopies(const std::string& folder);
// Makes a link at to that says what the link at from says, with its times.
Result<void> CopyLink(const std::string& from, const std::string& to, const NodeStatus& source, Existing existing);

// Gives a folder the permissions, times and (as for files) owner of another,
// after filling it.
Result<void> ApplyFolderStatus(const std::string& path, const NodeStatus& source);

// Renames within one file system.
Result<void> MoveNode(const std::string& from, const std::string& to, Existing existing);
// Removes a file, a link (never what it points to) or an empty folder.
Result<void> RemoveNode(const std::string& path, EntryKind kind);

// The absolute path with every link, "." and ".." resolved; the entry must exist.
Result<std::string> CanonicalPath(const std::string& path);

bool IsAlreadyExistsError(const Error& error);
bool IsCrossDeviceError(const Error& error);

// Errors the operations find themselves, with the system's codes and texts.
Error FolderInTheWay(const std::string& context);     // a folder has the name
Error NonFolderInTheWay(const std::string& context);  // a file or link has the name
Error UnsupportedEntry(const std::string& context);   // neither file, folder nor link
Error InvalidTarget(const std::string& context);      // onto itself, into itself
Error MissingEntry(const std::string& context);       // nothing has the name

}  // namespace platform
