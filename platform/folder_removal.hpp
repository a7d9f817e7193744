// Removing folders (the host's tests clean up after themselves with it).
#pragma once

#include <string>

#include "platform/result.hpp"

namespace platform {

// Removes an empty folder.
Result<void> RemoveEmptyFolder(const std::string& path);

}  // namespace platform
