// What svn status reports as changed under the targets, for the operations
// that undo or settle changes: Revert's confirmation and the conflict choices.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quibel {

enum class ChangeKind { Modified, Added, Deleted, Replaced, Missing, Conflicted, Properties };

struct WorkingCopyChange {
    std::string path;  // as svn names it, relative to the current folder
    ChangeKind kind = ChangeKind::Modified;
    bool textConflict = false;
    bool propertyConflict = false;
    bool treeConflict = false;
    bool copied = false;  // added with history

    bool InConflict() const { return textConflict || propertyConflict || treeConflict; }
};

// Every changed item under the targets, at every depth (the current folder
// when names is empty); unversioned and ignored items are not changes. nullopt
// when svn could not tell (its answer has been shown).
std::optional<std::vector<WorkingCopyChange>> ChangesUnder(const std::string& folder,
                                                           const std::vector<std::string>& names);

}  // namespace quibel
