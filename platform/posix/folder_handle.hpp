// An open folder of any length. Internal to the POSIX backend.
#pragma once

#include <string>

#include "platform/posix/unique_fd.hpp"
#include "platform/result.hpp"

namespace platform::posix {

// Opens a folder at once where the system takes the path, else one step at
// a time from the root.
Result<UniqueFd> OpenFolder(const std::string& path);

}  // namespace platform::posix
