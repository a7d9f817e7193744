// svn cleanup of the working copy a folder belongs to.
#pragma once

#include <string>

namespace quibel {

// Finds the root of the working copy folder belongs to and cleans it up;
// shows svn's output when it fails (or, when showSuccess, also when it
// succeeds). Returns whether it did.
bool CleanUpWorkingCopy(const std::string& folder, bool showSuccess);

}  // namespace quibel
