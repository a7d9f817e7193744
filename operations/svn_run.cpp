/*
 * Runs a command, shows its outcome and, where a cleanup may help, offers one and starts over.
 * RunAndShowResult drives the loop: NeedsCleanup sorts the failures, and CleanUpToRepeat asks the
 * user, cleans up and asks again before the command is repeated. A failure that cleanup cannot
 * mend goes straight to the result box.
 */
#include "operations/svn_run.hpp"

#include "operations/cleanup.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_attempt.hpp"

namespace quibel {

namespace {

// What svn says when the working copy is locked, when an earlier operation
// left work unfinished, and when it was interrupted itself.
constexpr std::string_view kCleanupErrors[] = {"E155004", "E155037", "E200015"};

enum class Offer { CleanUp, ShowOutput, Cancel };

// svn's reason is shown above the offer.
Offer OfferCleanup(std::uint32_t code, std::string_view errorText) {
    constexpr std::size_t kLineLength = 111;
    const std::string exitLine = FormatMessage(kLineLength, MessageId::ExitCodeLine, static_cast<int>(code));
    const std::string reason = platform::Shortened(LastErrorLine(errorText), kLineLength);
    // The list holds bare pointers into exitLine and reason, so both strings must stay alive and
    // unchanged until ShowMessage returns.
    std::vector<const char*> items = {MessageText(MessageId::ResultTitle), exitLine.c_str()};
    if (!reason.empty()) items.push_back(reason.c_str());
    for (MessageId id :
         {MessageId::CleanupOfferText, MessageId::CleanupButton, MessageId::ShowOutputButton, MessageId::CancelButton})
        items.push_back(MessageText(id));
    // The 3 says that the last three items are buttons, numbered from 0 in their order above.
    // Leaving the box without a button falls to default and cancels. The item count varies because
    // an empty reason gets no line.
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

// A warning on standard error gets its box first.
void ShowSuccess(Capture& capture, const ShowOptions& options) {
    const bool viewer = options.view == ShowOptions::View::Viewer;
    ShowResult(0, capture, true, nullptr, viewer ? CaptureWindow::Viewer : CaptureWindow::Editor);
}

}  // namespace

bool NeedsCleanup(const RunResult& result, std::string_view errorText, bool changesWorkingCopy) {
    // A command that succeeded left nothing to mend, and one that never started or had no capture
    // failed for reasons outside the working copy.
    if (result.Succeeded() || result.end == RunEnd::StartFailed || result.end == RunEnd::CaptureFailed) return false;
    // A run that was broken off may not have written an error code, so the text is not consulted;
    // what counts is whether the command could have left a lock behind.
    if (!result.Exited()) return changesWorkingCopy;
    // The code may stand anywhere in the text: "svn: E155004: ..." matches the first entry.
    for (std::string_view error : kCleanupErrors)
        if (errorText.find(error) != std::string_view::npos) return true;
    return false;
}

bool RunAndShowResult(const SvnCommand& command, const ShowOptions& options) {
    while (true) {
        // Every attempt gets a capture of its own; otherwise the error text of the failed run
        // would still be found after the repetition and call for another cleanup.
        auto capture = Capture::Create();
        if (!capture) return false;
        const RunResult result = command.Run(*capture);
        if (result.Succeeded()) {
            ShowSuccess(*capture, options);
            return true;
        }
        if (!NeedsCleanup(result, capture->ErrorText(), options.changesWorkingCopy)) {
            ShowResult(result, *capture, true);
            return false;
        }
        // True leads back to the top for another run. There is no limit on the rounds, but each
        // needs a successful cleanup and the user's consent.
        if (!CleanUpToRepeat(command.WorkingFolder(), result, *capture)) return false;
    }
}

bool CleanUpToRepeat(const std::string& folder, const RunResult& result, Capture& capture) {
    switch (OfferCleanup(HostCode(result), capture.ErrorText())) {
        case Offer::ShowOutput:
            // After a break Run has shown the output and removed it.
            if (!result.ShownByRun()) ShowCapture(capture);
            return false;
        case Offer::Cancel: return false;
        case Offer::CleanUp: break;
    }
    // The order matters: the question about repeating comes only after a cleanup that succeeded,
    // and a failed one ends the operation.
    return CleanUpWorkingCopy(folder, false) && RepeatAfterCleanup();
}

std::string FirstLine(std::string_view text) {
    // Without a '\n' the find gives npos and the whole text is taken; empty text gives an empty
    // string. One '\r' before the line end is dropped too, so "ab\r\ncd" gives "ab".
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

}  // namespace quibel
