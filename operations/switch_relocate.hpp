// Pointing a working copy elsewhere: Switch to another URL of the same
// repository, Relocate to the same repository under a new root URL.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quibel {

// Switches the one target (none: the whole folder) after the dialog and a
// confirmation; true when svn switched it.
bool SwitchTarget(const std::string& folder, const std::vector<std::string>& names);

// Relocates the working copy that holds folder after the dialog and a
// confirmation; svn refuses a root that answers with another repository.
void RelocateWorkingCopy(const std::string& folder);

// What svn info says of target (run in folder) for one --show-item, without
// the line end; nullopt when svn failed (it has said why).
std::optional<std::string> InfoItem(const std::string& folder, const std::string& target, const char* item);

// A text that svn takes as a URL: "^/..." where relative is allowed, or
// "scheme://...". Anything else (a leading '-' above all) is refused before
// it reaches svn's command line.
bool IsUrlText(const std::string& text, bool relative);

}  // namespace quibel
