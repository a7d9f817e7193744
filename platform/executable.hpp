// Where the running program itself lives, and which files are programs.
#pragma once

#include <string>

#include "platform/result.hpp"

namespace platform {

// The full name of the running executable, with links resolved.
Result<std::string> ExecutablePath();

// A regular file (or a link to one) the user may run.
bool IsExecutableFile(const std::string& path);

}  // namespace platform
