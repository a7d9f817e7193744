// Passing a change around as a patch: Create patch writes svn diff of the
// targets into a file in the other panel's folder; Apply patch shows what a
// patch file would change in the other panel's working copy, then applies it.
#pragma once

#include <string>
#include <vector>

namespace quibel {

// Each true when the patch was written, or applied.
bool CreatePatch(const std::string& folder, const std::vector<std::string>& names);
// names holds the patch file, in folder.
bool ApplyPatch(const std::string& folder, const std::vector<std::string>& names);

// The files svn patch reports with rejected hunks ("C  NAME" lines of its
// answer), in its order.
std::vector<std::string> FilesWithRejects(std::string_view answer);

}  // namespace quibel
