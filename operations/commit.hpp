#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quibel {

inline constexpr char kCommitTitle[] = "Commit";

// The whole commit: message file, editor, confirmation, svn commit, result.
// No targets commit the current folder. confirmed asks the user once the
// message is written; without it the confirmation names the targets or the
// current folder. True when the commit succeeded.
bool CommitWithMessage(const std::string& folder, const std::vector<std::string>& targets,
                       const std::function<bool()>& confirmed = {});

}  // namespace quibel
