#include "panel/command_output.hpp"

#include "platform/files.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

void ShowCommandOutput(const RunResult& runResult, std::uint32_t shownCode, const std::string& capturePath) {
    if (runResult.ShownByRun() || !platform::PathExists(capturePath)) return;
    ShowResult(shownCode, capturePath, true, {runResult.subcommand, nullptr, runResult.failureLine});
}

}  // namespace quibel
