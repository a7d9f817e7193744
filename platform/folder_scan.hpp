// The one reader of a folder: its entries' names and kinds first, their
// status on demand, kept compact for folders of 100,000 entries and reachable
// however long the folder's path. ListFolder and ListNodes are forms of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_state.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"

namespace platform {

struct ScannedEntry {
    std::uint32_t nameOffset = 0;  // into FolderScan::names
    std::uint16_t nameLength = 0;  // a name has at most 255 bytes (259 on Windows)
    // What the entry is itself, never a link's target: from the folder search
    // where it says (Windows, and most POSIX file systems), from the entry's
    // status once described; Unknown until one of them tells.
    EntryKind kind = EntryKind::Unknown;
    bool isDescribed = false;  // its status was read
    // A link by its target (a dangling one by the link itself); zero until described.
    FileStatus status;
};

struct FolderScan {
    std::string names;  // every name, each followed by a NUL
    std::vector<ScannedEntry> entries;

    std::string_view Name(const ScannedEntry& entry) const {
        return {names.data() + entry.nameOffset, entry.nameLength};
    }
};

// Where the folder's own name is a link: listed where it points (Follow), or
// refused (Refuse), for callers that must never be led elsewhere by one.
enum class FolderLink { Follow, Refuse };

// Every entry but "." and "..", by name, in the order the system gives them,
// with its kind where the folder search gives it with the name, and (Windows)
// its whole status. Paths beyond the system's limit are reached step by step.
Result<FolderScan> ScanFolderNames(const std::string& path, FolderLink link = FolderLink::Follow);

// Fills in the status of every entry ScanFolderNames found, where it did not:
// a link is described by its target (a dangling one by the link itself); an
// entry that vanished since the folder was read keeps a zero status and is
// not marked described. Safe to run on a thread of its own; a large folder
// is described on several.
void DescribeEntries(const std::string& path, FolderScan& scan);

// Whether path names a folder that can be opened (a child started in it),
// however long the path.
bool IsOpenableFolder(const std::string& path);

// Renames an entry, never over an existing one.
Result<void> RenameEntry(const std::string& from, const std::string& to);

// The shortest name the system knows the folder by (its short-name form on
// Windows); the path itself where there is none.
std::string ShortestFormOf(const std::string& path);

// How many bytes of arguments one child may be given, with room left for its
// environment.
std::size_t ArgumentSpace();

}  // namespace platform
