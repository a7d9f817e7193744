/*
 * Shows a command's captured output, unless the run has already presented it or no output file
 * exists.
 */
#include "panel/command_output.hpp"

#include "platform/files.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"

namespace quibel {

void ShowCommandOutput(const RunResult& runResult, std::uint32_t shownCode, Capture& capture) {
    if (runResult.ShownByRun() || !platform::PathExists(capture.OutputPath())) return;
    ShowResult(shownCode, capture, true);
}

}  // namespace quibel
