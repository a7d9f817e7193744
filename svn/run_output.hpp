// Running one svn command whose standard output is read whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "svn/capture.hpp"
#include "svn/run_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

struct SvnOutput {
    std::uint32_t code = 0;  // svn's exit code
    std::string text;        // svn's standard output
    std::string errorText;   // svn's standard error
    Capture capture;         // for showing it; gone with the output
    RunResult result;        // how the run ended (it exited)
};

// Runs the command and reads its standard output and standard error.
// nullopt when no capture could be made, or the run was broken off or never
// started (Run has told the user).
std::optional<SvnOutput> RunForOutput(const SvnCommand& command);

}  // namespace quibel
