// A log message for a command that commits straight to the repository,
// written by the user in the host's editor into a temporary file that svn
// reads with -F.
#pragma once

#include <optional>

#include "svn/capture.hpp"

namespace quibel {

// nullopt when the editor was left unsaved or the message is blank (nothing
// is to be committed then), or when no temporary file could be made (said).
std::optional<TemporaryFile> EditLogMessage();

}  // namespace quibel
