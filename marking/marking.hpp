// Selecting the active panel's files by their svn status.
#pragma once

#include <string>
#include <vector>

namespace quibel {

enum class MarkKind { Modified, Conflicts, OutOfDate, NotInRepository };

// Scans, then selects the matching items of the active panel.
void MarkByStatus(MarkKind kind);

// The names svn status reports with M or A under folder, recursively, in
// svn's order. False when svn status failed (its result has been shown).
bool ModifiedScan(const std::string& folder, std::vector<std::string>& names);

}  // namespace quibel
