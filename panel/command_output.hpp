// Showing what a panel command captured.
#pragma once

#include <cstdint>
#include <string>

#include "svn/run_result.hpp"

namespace quibel {

// ShowResult(shownCode, capturePath, direct) for a run that ended with
// runResult, unless Run has presented that run itself: svn did not start, or
// the user broke it off (Run then shows the output and removes the capture).
void ShowCommandOutput(const RunResult& runResult, std::uint32_t shownCode, const std::string& capturePath);

}  // namespace quibel
