// svn revert of the targets after a confirmation that lists every change it
// throws away.
#pragma once

#include <string>
#include <vector>

namespace quibel {

// names: relative to the current folder; empty means the whole folder. True
// when svn reverted them.
bool RevertChanges(const std::string& folder, const std::vector<std::string>& names);

}  // namespace quibel
