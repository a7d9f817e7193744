/*
 * Runs svn status at full depth and reduces its records to the changes an operation can undo or
 * settle. KindOf gives each record one kind or drops it, and ChangesUnder collects the rest in the
 * order they arrive.
 */
#include "operations/working_copy_changes.hpp"

#include "svn/status_reader.hpp"

namespace quibel {

namespace {

// The change an entry stands for; nullopt for what is not a change of the
// working copy (unversioned, ignored, an external's folder, unchanged).
std::optional<ChangeKind> KindOf(const StatusRecord& record) {
    // Conflicts come first because they can accompany another state: a modified file with
    // conflicted properties counts as Conflicted.
    if (record.treeConflict || record.item == ItemStatus::Conflicted || record.properties == ItemStatus::Conflicted)
        return ChangeKind::Conflicted;
    switch (record.item) {
        case ItemStatus::Modified: return ChangeKind::Modified;
        case ItemStatus::Added: return ChangeKind::Added;
        case ItemStatus::Deleted: return ChangeKind::Deleted;
        case ItemStatus::Replaced: return ChangeKind::Replaced;
        case ItemStatus::Missing:
        case ItemStatus::Incomplete: return ChangeKind::Missing;
        default: break;
    }
    // Reached only when the item's own state is no change, so a file modified in both text and
    // properties is Modified.
    if (record.properties == ItemStatus::Modified) return ChangeKind::Properties;
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<WorkingCopyChange>> ChangesUnder(const std::string& folder,
                                                           const std::vector<std::string>& names) {
    StatusQuery query;
    query.folder = folder;
    if (!names.empty()) query.targets = names;
    query.depth = StatusDepth::Infinity;
    std::vector<WorkingCopyChange> changes;
    const StatusOutcome outcome = RunStatus(query, [&](const StatusRecord& record) {
        const auto kind = KindOf(record);
        if (!kind) return;
        changes.push_back({record.path, *kind, record.item == ItemStatus::Conflicted,
                           record.properties == ItemStatus::Conflicted, record.treeConflict, record.copied});
    });
    // Records collected before a failure are dropped, so a caller never takes a partial list for a
    // complete one.
    if (!outcome.ok()) return std::nullopt;
    return changes;
}

}  // namespace quibel
