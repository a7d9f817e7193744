// Adding an item's name (or its extension as *.EXT) to svn:ignore of the
// folder it is in, and removing it again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quibel {

enum class IgnoreChange { Add, Remove };

// names: relative to the current folder, at least one. True when every
// folder's patterns are as asked.
bool ChangeIgnore(IgnoreChange change, const std::string& workingFolder, const std::vector<std::string>& names);

// The pattern that matches exactly this name: svn reads *, ? and [ as wildcards.
std::string LiteralPattern(std::string_view name);

}  // namespace quibel
