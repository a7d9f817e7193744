// svn cleanup of the working copy the current folder belongs to.
#pragma once

namespace quibel {

// Finds the working copy's root and cleans it up; shows svn's output when it
// fails (or, when showSuccess, also when it succeeds). Returns whether it did.
bool CleanUpWorkingCopy(bool showSuccess);

}  // namespace quibel
