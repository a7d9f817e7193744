#include "panel/status_kinds.hpp"

#include <array>
#include <utility>

namespace quibel {

namespace {

constexpr far::DWORD kChanged = far::FILE_ATTRIBUTE_COMPRESSED;

// In the order of the enumeration.
constexpr std::array<StatusKindInfo, 19> kKinds = {{
    {StatusKind::Normal, ' ', " ", "Normal", 0},
    {StatusKind::Modified, 'M', "M", "Modified", kChanged},
    {StatusKind::Added, 'A', "A", "Added", kChanged},
    {StatusKind::AddedWithHistory, 'A', "A", "Added with history", kChanged},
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
}};

constexpr bool InEnumerationOrder() {
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
    return true;
}
static_assert(InEnumerationOrder());

// svn's item states, by their words in its XML output.
constexpr std::array<std::pair<std::string_view, StatusKind>, 12> kItemWords = {{
    {"normal", StatusKind::Normal},
    {"modified", StatusKind::Modified},
    {"added", StatusKind::Added},
    {"deleted", StatusKind::Deleted},
    {"replaced", StatusKind::Replaced},
    {"conflicted", StatusKind::Conflicted},
    {"external", StatusKind::External},
    {"ignored", StatusKind::Ignored},
    {"unversioned", StatusKind::Unversioned},
    {"missing", StatusKind::Missing},
    {"incomplete", StatusKind::Incomplete},
    {"obstructed", StatusKind::Obstructed},
}};

}  // namespace

const StatusKindInfo& InfoOf(StatusKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

StatusKind KindOfSvnStatus(std::string_view item, std::string_view props, bool copied, bool treeConflicted,
                           bool switched, bool locked) {
    StatusKind kind = StatusKind::Unknown;
    for (const auto& [word, itemKind] : kItemWords)
        if (word == item) kind = itemKind;
    if (item == "none") kind = StatusKind::InRepositoryOnly;
    if (kind == StatusKind::Added && copied) kind = StatusKind::AddedWithHistory;
    if (treeConflicted) return StatusKind::TreeConflict;
    if (kind != StatusKind::Normal) return kind;
    // The text is unchanged: what its properties, switch or lock say.
    if (props == "conflicted") return StatusKind::Conflicted;
    if (props == "modified") return StatusKind::Modified;
    if (switched) return StatusKind::Switched;
    if (locked) return StatusKind::Locked;
    return kind;
}

}  // namespace quibel
