// What the panel shows for each state an entry can be in: one table that the
// listing and the tests read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/host_api.hpp"
#include "svn/status_reader.hpp"

namespace quibel {

enum class StatusKind : std::uint8_t {
    Normal,
    Modified,
    PropertiesModified,      // the text unchanged: " M" as svn shows it
    ModifiedWithProperties,  // "MM"
    Added,
    AddedWithHistory,
    Deleted,
    Replaced,
    Conflicted,
    TreeConflict,
    External,
    Ignored,
    Unversioned,
    Missing,
    Incomplete,
    Obstructed,
    Locked,
    Switched,
    InRepositoryOnly,  // svn status -u: added in the repository, not here yet
    Unknown,           // svn said nothing of the entry
    NameNotUtf8,       // svn cannot read the name: it was kept out of svn's run
    NameWithControl,   // a control character svn would write into its answer unreadably: kept out too
};

struct StatusKindInfo {
    StatusKind kind;
    char letter;              // the item's user data
    const char* column;       // custom column 0's text: svn's first two status columns
    const char* description;  // the item's description
    far::DWORD highlight;     // attribute bits the host colours by
};

const StatusKindInfo& InfoOf(StatusKind kind);

// An item newer in the repository: its mark in custom column 0, its
// description and its highlight, in place of an unchanged item's; a changed
// one shows both (column "M*", "Modified, out of date").
inline constexpr const char* kOutOfDateColumn = "*";
inline constexpr const char* kOutOfDateDescription = "Out of date";
inline constexpr const char* kOutOfDateMark = "*";
inline constexpr const char* kAlsoOutOfDate = ", out of date";
inline constexpr far::DWORD kOutOfDateHighlight = far::FILE_ATTRIBUTE_ENCRYPTED;
inline constexpr far::DWORD kHighlightBits = far::FILE_ATTRIBUTE_COMPRESSED | far::FILE_ATTRIBUTE_ENCRYPTED;

// The lock column's letter and the description a lock gives an entry whose
// text and properties are unchanged, one row per state.
struct LockKindInfo {
    LockState state;
    const char* column;
    const char* description;  // followed by the owner and comment where the lock is someone else's
};

const LockKindInfo& InfoOf(LockState state);

// The entry's description for its lock: the state's words, the owner and
// the comment (on one line); "" for no lock.
std::string LockNoteOf(const StatusRecord& record, LockState state);

// The state that svn's item and property states, tree conflict, copy,
// switch and lock make of one entry.
StatusKind KindOfSvnStatus(const StatusRecord& record);

}  // namespace quibel
