#pragma once

#include <string>
#include <vector>

namespace quibel {

// The whole commit: message file, editor, confirmation, svn commit, result.
void CommitWithMessage(const std::vector<std::string>& targets);

}  // namespace quibel
