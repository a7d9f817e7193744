// Where the running program itself lives.
#pragma once

#include <string>

#include "platform/result.hpp"

namespace platform {

// The full name of the running executable, with links resolved.
Result<std::string> ExecutablePath();

}  // namespace platform
