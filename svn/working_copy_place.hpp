// Where a folder stands to Subversion: in a working copy under version
// control, in one but not under version control, or in none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quibel {

// svn's administrative folder, which it keeps at the root of a working copy
// only, and the working copy's database in it.
inline constexpr std::string_view kAdministrativeFolder = ".svn";
std::string DatabaseOfWorkingCopy(const std::string& root);

enum class Place : unsigned { WorkingCopy, UnversionedFolder, Outside };

// Whether folder lies in a working copy at all: folder or a folder above it
// holds svn's administrative folder (svn keeps one, at the root). Nothing is
// run; the panel asks this of every folder it opens.
bool IsInsideWorkingCopy(const std::string& folder);

// Where folder stands. Outside any working copy nothing is run; inside one a
// single svn info tells a versioned folder from one that is not (svn's own
// answer, so that a damaged or foreign administrative folder counts as
// none). nullopt when svn did not run to its end (Run has told the user).
std::optional<Place> PlaceOfFolder(const std::string& folder);

}  // namespace quibel
