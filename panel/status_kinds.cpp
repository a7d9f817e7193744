/*
 * Turns what svn status reports about an item into the one state the panel shows, and supplies the
 * letters and descriptions for states and locks. KindOfSvnStatus maps the item's state through a
 * table and then lets conflicts, properties, switches and locks refine it; LockNoteOf writes a
 * lock's one-line description. Both InfoOf overloads index constant tables by enumerator, and
 * checks at compile time keep those tables in the order of their enumerations.
 */
#include "panel/status_kinds.hpp"

#include <array>
#include <utility>

namespace quibel {

namespace {

// The compressed attribute serves as the mark of a local change. Modified, added and replaced
// kinds carry it; deleted and conflicted ones do not.
constexpr far::DWORD kChanged = far::FILE_ATTRIBUTE_COMPRESSED;

// In the order of the enumeration.
constexpr std::array<StatusKindInfo, 22> kKinds = {{
    {StatusKind::Normal, ' ', " ", "Normal", 0},
    {StatusKind::Modified, 'M', "M", "Modified", kChanged},
    {StatusKind::PropertiesModified, 'M', " M", "Properties modified", kChanged},
    {StatusKind::ModifiedWithProperties, 'M', "MM", "Modified, properties modified", kChanged},
    {StatusKind::Added, 'A', "A", "Added", kChanged},
    // Its own letter: unlike a plain addition it has a history to show.
    {StatusKind::AddedWithHistory, '+', "A", "Added with history", kChanged},
    {StatusKind::Deleted, 'D', "D", "Deleted", 0},
    {StatusKind::Replaced, 'R', "R", "Replaced", kChanged},
    {StatusKind::Conflicted, 'C', "C", "Conflicted", 0},
    {StatusKind::TreeConflict, 'C', "C", "Tree conflict", 0},
    {StatusKind::External, 'X', "X", "External", 0},
    {StatusKind::Ignored, 'I', "I", "Ignored", 0},
    {StatusKind::Unversioned, '?', "?", "Unversioned", 0},
    {StatusKind::Missing, '!', "!", "Missing", 0},
    {StatusKind::Incomplete, '!', "!", "Incomplete", 0},
    {StatusKind::Obstructed, '~', "~", "Obstructed", 0},
    {StatusKind::Locked, 'K', "K", "Locked", 0},
    {StatusKind::Switched, 'S', "S", "Switched", 0},
    {StatusKind::InRepositoryOnly, ' ', " ", "Not here yet", 0},
    {StatusKind::Unknown, '?', "?", "Unknown", 0},
    {StatusKind::NameNotUtf8, 'E', "E", "Name not UTF-8", 0},
    {StatusKind::NameWithControl, 'E', "E", "Control character in name", 0},
}};

// InfoOf uses the enumerator as an index, so row i must describe kind i. A misplaced row stops the
// build.
constexpr bool InEnumerationOrder() {
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
    return true;
}
// Compares only the rows that exist: a kind added at the end of the enumeration also needs a row
// and a larger array size.
static_assert(InEnumerationOrder());

// svn's item states, as the panel tells them.
constexpr std::array<std::pair<ItemStatus, StatusKind>, 14> kItemKinds = {{
    {ItemStatus::None, StatusKind::InRepositoryOnly},
    {ItemStatus::Normal, StatusKind::Normal},
    {ItemStatus::Added, StatusKind::Added},
    {ItemStatus::Conflicted, StatusKind::Conflicted},
    {ItemStatus::Deleted, StatusKind::Deleted},
    {ItemStatus::External, StatusKind::External},
    {ItemStatus::Ignored, StatusKind::Ignored},
    {ItemStatus::Incomplete, StatusKind::Incomplete},
    {ItemStatus::Merged, StatusKind::Modified},
    {ItemStatus::Missing, StatusKind::Missing},
    {ItemStatus::Modified, StatusKind::Modified},
    {ItemStatus::Obstructed, StatusKind::Obstructed},
    {ItemStatus::Replaced, StatusKind::Replaced},
    {ItemStatus::Unversioned, StatusKind::Unversioned},
}};

// In the order of the enumeration.
constexpr std::array<LockKindInfo, 5> kLockKinds = {{
    {LockState::None, " ", ""},
    {LockState::Here, "K", "Locked here"},
    {LockState::Other, "O", "Locked by"},
    {LockState::Stolen, "T", "Lock stolen by"},
    {LockState::Broken, "B", "Lock broken"},
}};

// The same rule for the lock table, which InfoOf indexes by LockState.
constexpr bool LocksInEnumerationOrder() {
    for (std::size_t i = 0; i < kLockKinds.size(); ++i)
        if (static_cast<std::size_t>(kLockKinds[i].state) != i) return false;
    return true;
}
static_assert(LocksInEnumerationOrder());

// A description is one line.
void AppendOneLine(std::string& text, std::string_view part) {
    for (char c : part) text += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
}

}  // namespace

// No bounds check: the kind must be one of the enumerators that have a row.
const StatusKindInfo& InfoOf(StatusKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

const LockKindInfo& InfoOf(LockState state) { return kLockKinds[static_cast<std::size_t>(state)]; }

// With state Other, owner "ann" and comment "wip" the note is "Locked by ann: wip"; with state
// Here and the same comment it is "Locked here: wip". State None gives an empty note.
std::string LockNoteOf(const StatusRecord& record, LockState state) {
    std::string note = InfoOf(state).description;
    // The repository's lock where it is not this working copy's, else ours.
    const bool theirs = state == LockState::Other || state == LockState::Stolen;
    // The conditional makes a new string here, and the reference keeps it alive to the end of the
    // function.
    const std::string& owner = theirs ? record.repositoryLockOwner : std::string();
    const std::string& comment = theirs ? record.repositoryLockComment : record.lockComment;
    if (!owner.empty()) {
        note += ' ';
        AppendOneLine(note, owner);
    }
    // None and Broken show no comment, even if the record still holds one.
    if (state != LockState::None && state != LockState::Broken && !comment.empty()) {
        note += ": ";
        AppendOneLine(note, comment);
    }
    return note;
}

// The order of the tests is the order of precedence: the first state that applies hides the later
// ones.
StatusKind KindOfSvnStatus(const StatusRecord& record) {
    // Stays Unknown when the table has no row for the item's state.
    StatusKind kind = StatusKind::Unknown;
    for (const auto& [item, itemKind] : kItemKinds)
        if (item == record.item) kind = itemKind;
    if (kind == StatusKind::Added && record.copied) kind = StatusKind::AddedWithHistory;
    // Comes before the other returns, so a tree conflict shows even on an item that is deleted or
    // modified.
    if (record.treeConflict) return StatusKind::TreeConflict;
    // Also reached by merged items, which the table maps to Modified.
    if (kind == StatusKind::Modified && record.properties == ItemStatus::Modified)
        return StatusKind::ModifiedWithProperties;
    // Added, deleted and other states end here, so a switch or lock on such an item does not show
    // in its kind.
    if (kind != StatusKind::Normal) return kind;
    // The text is unchanged: what its properties, switch or lock say.
    if (record.properties == ItemStatus::Conflicted) return StatusKind::Conflicted;
    if (record.properties == ItemStatus::Modified) return StatusKind::PropertiesModified;
    if (record.switched) return StatusKind::Switched;
    // Only a token held by this working copy counts; an item that is both switched and locked has
    // already been returned as Switched.
    if (!record.lockToken.empty()) return StatusKind::Locked;
    return kind;
}

}  // namespace quibel
