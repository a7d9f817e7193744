// Resolved with a choice of how: the versions svn can keep for a text or
// property conflict, the file as it is now, or editing it first. Tree
// conflicts are offered only what svn accepts for them.
#pragma once

#include <string>
#include <vector>

namespace quibel {

// names: relative to the current folder; empty means the whole folder, at
// every depth. True when svn resolved what the user chose.
bool ResolveConflicts(const std::string& folder, const std::vector<std::string>& names);

}  // namespace quibel
