/*
 * Gives each item a command and a capture of its own, then copies that capture's files into the
 * shared one before the next item starts, so the parts stand in item order. The shared files are
 * emptied first, and the shared command line, one line per item, is set only once both have
 * closed.
 */
#include "svn/each_item.hpp"

#include "platform/files.hpp"

namespace quibel {

namespace {

RunResult NotWritten(const std::string& capturePath) {
    return RunResult::CaptureFailed("the output could not be written to " + capturePath);
}

// Appends the whole of part's file to file under the item's line.
bool AppendPart(platform::File& file, const std::string& item, const std::string& partPath) {
    auto part = platform::File::OpenForReading(partPath);
    return part && file.WriteAll("====== " + item + " ======\n") && file.AppendContentsOf(part.value()) &&
           file.WriteAll("\n");
}

}  // namespace

RunResult RunEachItem(const std::vector<std::string>& items, const ItemCommand& build, Capture& into) {
    auto output = platform::File::OpenTruncated(into.OutputPath());
    auto error = platform::File::OpenTruncated(into.ErrorPath());
    if (!output || !error) return NotWritten(into.OutputPath());
    RunResult overall = RunResult::ExitedWith(0);
    std::string commandLines;
    for (const std::string& item : items) {
        SvnCommand command;
        build(command, item);
        auto capture = Capture::Create();
        if (!capture) return NotWritten(into.OutputPath());
        RunResult result = command.Run(*capture);
        // Such a result returns at once: its own output is not copied and the items after it do
        // not run.
        if (result.ShownByRun() || !result.Exited()) return result;
        if (!commandLines.empty()) commandLines += '\n';
        commandLines += capture->CommandLine();
        into.SetSubcommand(capture->Subcommand());
        if (!AppendPart(output.value(), item, capture->OutputPath())) return NotWritten(into.OutputPath());
        // An item that wrote no errors gets no heading here, so the error file stays empty when
        // none did.
        if (capture->ErrorSize() > 0 && !AppendPart(error.value(), item, capture->ErrorPath()))
            return NotWritten(into.ErrorPath());
        // A failed exit lets the series go on but remains the answer: success, failure, success
        // returns the failure.
        if (overall.Succeeded()) overall = std::move(result);
    }
    if (!output->Close() || !error->Close()) return NotWritten(into.OutputPath());
    into.SetCommandLine(std::move(commandLines));
    return overall;
}

}  // namespace quibel
