// svn move and svn copy of panel items to a new name or into a folder of the
// working copy, history kept.
#pragma once

#include <string>
#include <vector>

namespace quibel {

enum class Transfer { Move, Copy };

// names: relative to the current folder, at least one. True when svn moved or
// copied them.
bool MoveOrCopy(Transfer transfer, const std::string& folder, const std::vector<std::string>& names);

}  // namespace quibel
