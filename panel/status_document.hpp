// svn status --xml's document, read into the panel's entries.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "panel/folder_status.hpp"

namespace quibel {

// Whether svn ran on the folder (".") or on its entries by name.
enum class StatusTargets { Folder, Named };

// The entries of the folder's own target: its children, by their bare names.
// The folder itself, and what svn reports of externals' contents, are left
// out. nullopt when the text is not a status document.
std::optional<std::vector<EntryStatus>> ReadStatusDocument(std::string_view text, StatusTargets targets);

}  // namespace quibel
