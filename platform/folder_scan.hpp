// A folder's entries with just what a panel shows of each, kept compact for
// folders of 100,000 entries, and reachable however long the folder's path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"
#include "platform/result.hpp"

namespace platform {

struct ScannedEntry {
    std::uint32_t nameOffset = 0;  // into FolderScan::names
    std::uint32_t nameLength = 0;
    bool isDirectory = false;
    bool isReadOnly = false;
    bool isHidden = false;
    // What the entry is itself, where the rest describes a link's target.
    bool isLink = false;
    bool isOther = false;      // neither a file, a folder nor a link (a FIFO, a device)
    bool isDescribed = false;  // its status was read
    std::uint64_t size = 0;
    FileTime creationTime = 0;
    FileTime accessTime = 0;
    FileTime writeTime = 0;
};

struct FolderScan {
    std::string names;  // every name, one after the other
    std::vector<ScannedEntry> entries;

    std::string_view Name(const ScannedEntry& entry) const {
        return {names.data() + entry.nameOffset, entry.nameLength};
    }
};

// Every entry but "." and "..", by name; where the system's folder search
// gives each entry's status with its name (Windows), that too. Paths beyond
// the system's limit are reached step by step.
Result<FolderScan> ScanFolderNames(const std::string& path);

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
