// Showing what a panel command captured.
#pragma once

#include <cstdint>
#include <string>

namespace quibel {

// ShowResult(shownCode, capturePath, direct) for a run that ended with
// runResult, unless Run has presented that run itself: svn did not start, or
// the user broke it off (Run then shows the output and removes the capture).
void ShowCommandOutput(std::uint32_t runResult, std::uint32_t shownCode, const std::string& capturePath);

}  // namespace quibel
