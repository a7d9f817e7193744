/*
 * Runs the items in order, each into its own temporary capture, and appends that under a heading
 * to the shared output. An empty list leaves an empty file and a success.
 */
#include "svn/each_item.hpp"

#include "platform/files.hpp"
#include "svn/capture.hpp"

namespace quibel {

namespace {

RunResult NotWritten(const std::string& capturePath) {
    return RunResult::CaptureFailed("the output could not be written to " + capturePath);
}

}  // namespace

RunResult RunEachItem(const std::vector<std::string>& items, const ItemCommand& build, const std::string& capturePath) {
    auto output = platform::File::OpenTruncated(capturePath);
    if (!output) return NotWritten(capturePath);
    RunResult overall = RunResult::ExitedWith(0);
    for (const std::string& item : items) {
        SvnCommand command;
        build(command, item);
        auto capture = TemporaryFile::Create();
        if (!capture) return NotWritten(capturePath);
        RunResult result = command.Run(*capture);
        // A nonzero exit code does not stop the series; its output is still appended.
        if (result.ShownByRun() || !result.Exited()) return result;
        auto part = platform::File::OpenForReading(capture->Path());
        if (!part || !output->WriteAll("====== " + item + " ======\n") || !output->AppendContentsOf(part.value()) ||
            !output->WriteAll("\n"))
            return NotWritten(capturePath);
        // Keeps the first failure: exit codes 0, 1, 2 give 1.
        if (overall.Succeeded()) overall = std::move(result);
    }
    // A failure reported only on closing counts as unwritten output too.
    if (!output->Close()) return NotWritten(capturePath);
    return overall;
}

}  // namespace quibel
