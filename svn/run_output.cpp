#include "svn/run_output.hpp"

#include "platform/files.hpp"
#include "svn/show_result.hpp"

namespace quibel {

std::optional<SvnOutput> RunForOutput(const SvnCommand& command) {
    auto capture = Capture::Create();
    if (!capture) return std::nullopt;
    const RunResult result = command.Run(*capture);
    if (!result.Exited()) {
        ShowResult(result, *capture, true);
        return std::nullopt;
    }
    auto text = platform::ReadWholeFile(capture->OutputPath());
    if (!text) return std::nullopt;
    std::string errorText = capture->ErrorText();
    return SvnOutput{result.exitCode, std::move(text).value(), std::move(errorText), std::move(*capture), result};
}

}  // namespace quibel
