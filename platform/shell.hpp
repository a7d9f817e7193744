// Running a command line through the system's shell, in the foreground, on
// the terminal the caller has handed over.
#pragma once

#include <string>

#include "platform/result.hpp"

namespace platform {

// Runs `/bin/sh -c command` in folder and waits for it. The child has the
// caller's terminal and gets a UTF-8 LC_CTYPE when the inherited locale is not
// UTF-8; the caller ignores the terminal's interrupt and quit keys meanwhile,
// so they reach the command only. The result is the shell's exit code, or
// 128 + N when signal N ended it.
Result<int> RunShellCommand(const std::string& command, const std::string& folder);

}  // namespace platform
