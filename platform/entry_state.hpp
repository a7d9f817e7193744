// What an entry of a folder is, seen as itself (a link is not followed), in
// the terms a working copy records: kind, size and modification time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.hpp"

namespace platform {

// Unknown: not read yet (a folder search that gives names without kinds).
enum class EntryKind : std::uint8_t { Absent, File, Folder, Link, Other, Unknown };

struct EntryState {
    EntryKind kind = EntryKind::Absent;
    std::uint64_t size = 0;
    // Microseconds since 1970-01-01 UTC, rounded down.
    std::int64_t modifiedMicroseconds = 0;
};

// Absent when nothing has the name; an error when the system cannot say.
Result<EntryState> ReadEntryState(const std::string& path);

// The text a symbolic link holds.
Result<std::string> ReadLinkTarget(const std::string& path);

}  // namespace platform
