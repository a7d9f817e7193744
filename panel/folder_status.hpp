// What svn status says of a folder's entries, in the panel's terms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panel/status_kinds.hpp"
#include "svn/status_reader.hpp"

namespace quibel {

struct EntryStatus {
    std::string name;  // as svn writes it: UTF-8, the bare name in the folder
    StatusKind kind = StatusKind::Unknown;
    bool outOfDate = false;                      // the repository holds a newer one (status -u)
    std::int64_t revision = kNoRevision;         // the working revision
    std::int64_t changedRevision = kNoRevision;  // the last-changed revision
    std::string author;                          // the last-changed revision's author
};

enum class RepositoryCheck { No, Yes };

struct FolderStatus {
    // svn ran to its end and answered; otherwise what went wrong was shown.
    bool answered = false;
    // Sorted by name, one per name.
    std::vector<EntryStatus> entries;
};

// svn status in the current folder, which is the listed one: of every entry,
// or of the entries named and the versioned ones the disk does not hold (as
// many runs as the argument limit needs). namesReachSvnAsUtf8: svn reads its
// arguments as UTF-8, as it writes names.
// expected: about how many entries the folder holds.
FolderStatus ReadFolderStatus(RepositoryCheck check, std::size_t expected);
FolderStatus ReadNamedStatus(RepositoryCheck check, const std::vector<std::string>& readable, bool namesReachSvnAsUtf8);

// The entry named name, or nullptr.
const EntryStatus* FindStatus(const FolderStatus& status, std::string_view name);

}  // namespace quibel
