#include "operations/svn_run.hpp"

#include "operations/cleanup.hpp"
#include "platform/files.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"

namespace quibel {

namespace {

// What svn says when the working copy is locked, when an earlier operation
// left work unfinished, and when it was interrupted itself.
constexpr std::string_view kCleanupErrors[] = {"E155004", "E155037", "E200015"};

enum class Offer { CleanUp, ShowOutput, Cancel };

Offer OfferCleanup(const RunResult& result) {
    constexpr std::size_t kLineLength = 111;
    const std::string exitLine =
        FormatMessage(kLineLength, MessageId::ExitCodeLine, static_cast<int>(HostCode(result)));
    std::vector<const char*> items = {MessageText(MessageId::ResultTitle), exitLine.c_str()};
    if (!result.failureLine.empty()) items.push_back(result.failureLine.c_str());
    for (MessageId id :
         {MessageId::CleanupOfferText, MessageId::CleanupButton, MessageId::ShowOutputButton, MessageId::CancelButton})
        items.push_back(MessageText(id));
    switch (ShowMessage(far::FMSG_WARNING, items.data(), static_cast<int>(items.size()), 3)) {
        case 0: return Offer::CleanUp;
        case 1: return Offer::ShowOutput;
        default: return Offer::Cancel;
    }
}

bool RepeatAfterCleanup() {
    const char* items[] = {MessageText(MessageId::ResultTitle), MessageText(MessageId::RepeatCommandText),
                           MessageText(MessageId::RepeatButton), MessageText(MessageId::CancelButton)};
    return ShowMessage(0, items, 4, 2) == 0;
}

void ShowSuccess(const RunResult& result, const std::string& capturePath, const ShowOptions& options) {
    if (options.view == ShowOptions::View::Viewer) {
        OpenViewer(capturePath, OutputTitle(result.subcommand).c_str(), far::VF_DISABLEHISTORY);
        return;
    }
    ShowResult(result, capturePath, true);
}

}  // namespace

void AppendSubcommand(SvnCommand& command, std::string_view name) {
    command.AppendText(" ");
    command.AppendText(name);
}

void AppendOption(SvnCommand& command, std::string_view name) {
    command.AppendText(" --");
    command.AppendText(name);
}

CommandBuilder Replaying(const SvnCommand& command) {
    constexpr std::string_view kProgram = "svn";
    // The text after "svn", and the arguments as they were given.
    std::string text = command.CommandLine().substr(kProgram.size());
    std::vector<std::string> arguments = command.Arguments();
    return [text = std::move(text), arguments = std::move(arguments)](SvnCommand& fresh) {
        fresh.AppendTextWithArguments(text, arguments);
    };
}

std::optional<SvnOutput> RunForOutput(const CommandBuilder& build) {
    SvnCommand command;
    build(command);
    auto capture = TemporaryFile::Create();
    if (!capture) return std::nullopt;
    const RunResult result = command.Run(*capture);
    if (!result.Exited()) {
        ShowResult(result, capture->Path(), true);
        return std::nullopt;
    }
    auto text = platform::ReadWholeFile(capture->Path());
    if (!text) return std::nullopt;
    return SvnOutput{result.exitCode, std::move(text).value(), std::move(*capture), result};
}

bool NeedsCleanup(const RunResult& result, std::string_view capture, bool changesWorkingCopy) {
    if (result.Succeeded() || result.end == RunEnd::StartFailed || result.end == RunEnd::CaptureFailed) return false;
    if (!result.Exited()) return changesWorkingCopy;
    for (std::string_view error : kCleanupErrors)
        if (capture.find(error) != std::string_view::npos) return true;
    return false;
}

bool RunAndShowResult(const CommandBuilder& build, const ShowOptions& options) {
    while (true) {
        SvnCommand command;
        build(command);
        auto capture = TemporaryFile::Create();
        if (!capture) return false;
        const RunResult result = command.Run(*capture);
        if (result.Succeeded()) {
            ShowSuccess(result, capture->Path(), options);
            return true;
        }
        // After a break Run has shown the output and removed the capture.
        auto text = platform::ReadWholeFile(capture->Path());
        const std::string captured = text ? std::move(text).value() : std::string();
        if (!NeedsCleanup(result, captured, options.changesWorkingCopy)) {
            ShowResult(result, capture->Path(), true);
            return false;
        }
        switch (OfferCleanup(result)) {
            case Offer::ShowOutput:
                if (!result.ShownByRun()) ShowCapture(capture->Path(), result.subcommand);
                return false;
            case Offer::Cancel: return false;
            case Offer::CleanUp: break;
        }
        if (!CleanUpWorkingCopy(false) || !RepeatAfterCleanup()) return false;
    }
}

int ShowText(far::DWORD flags, const std::string& text) {
    // With FMSG_ALLINONE the items pointer is the one text itself.
    return ShowMessage(flags | far::FMSG_ALLINONE, reinterpret_cast<const char* const*>(text.c_str()), 0, 0);
}

std::string FirstLine(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

}  // namespace quibel
