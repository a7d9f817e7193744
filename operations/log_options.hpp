// The Log dialog: svn log with a limit, a revision range, changed paths,
// stop on copy, a search text, and the revisions committed since this working
// copy was updated.
#pragma once

#include <string>
#include <vector>

namespace quibel {

// names: relative to the current folder; empty means the whole folder. True
// when svn showed the log.
bool LogWithOptions(const std::string& folder, const std::vector<std::string>& names);

}  // namespace quibel
