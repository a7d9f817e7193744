// Showing what a panel command captured.
#pragma once

#include <cstdint>

#include "svn/run_result.hpp"

namespace quibel {

class Capture;

// ShowResult(shownCode, capture, direct) for a run that ended with
// runResult, unless Run has presented that run itself: svn did not start, or
// the user broke it off (Run then shows the output and removes the capture).
void ShowCommandOutput(const RunResult& runResult, std::uint32_t shownCode, Capture& capture);

}  // namespace quibel
