// svn info of the targets, shown in the viewer.
#pragma once

#include <string>
#include <vector>

namespace quibel {

// names: relative to the current folder; empty means the whole folder. True
// when svn answered.
bool ShowInfo(const std::string& folder, const std::vector<std::string>& names);

}  // namespace quibel
