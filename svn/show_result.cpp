/*
 * Tells the user how a run of svn ended and opens what it wrote. The functions that take a command
 * run it into a fresh capture and pass the result to the ShowResult for a RunResult, which settles
 * the cases without an exit code box and hands the rest to the one for an exit code. That one
 * shows the box unless a direct run succeeded quietly, and goes on to ShowCapture when the user
 * asks for the output.
 */
#include "svn/show_result.hpp"

#include "platform/text.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/svn_attempt.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

constexpr std::size_t kErrorLinesShown = 3;

// Ctrl+L: the editor that opens next locks its text.
void PostLockKey() {
    far::DWORD key = far::KEY_CTRL | 'L';
    far::KeySequence sequence{0, 1, &key};
    AdvancedControl(far::ACTL_POSTKEYSEQUENCE, &sequence);
}

struct OutputTitleRow {
    std::string_view subcommand;
    MessageId title;
};

// Searched from the top by the subcommand's full name. One that is missing here still gets a
// title, made by OutputTitle from its name.
constexpr OutputTitleRow kOutputTitles[] = {
    {"update", MessageId::OutputTitleUpdate},
    {"commit", MessageId::OutputTitleCommit},
    {"log", MessageId::OutputTitleLog},
    {"status", MessageId::OutputTitleStatus},
    {"diff", MessageId::OutputTitleDiff},
    {"blame", MessageId::OutputTitleBlame},
    {"add", MessageId::OutputTitleAdd},
    {"delete", MessageId::OutputTitleRemove},
    {"revert", MessageId::OutputTitleRevert},
    {"info", MessageId::InfoTitle},
    {"cleanup", MessageId::OutputTitleCleanup},
    {"resolve", MessageId::OutputTitleResolve},
    {"move", MessageId::OutputTitleMove},
    {"copy", MessageId::OutputTitleCopy},
    {"checkout", MessageId::OutputTitleCheckout},
    {"export", MessageId::OutputTitleExport},
    {"propget", MessageId::OutputTitleProperties},
    {"propset", MessageId::OutputTitleProperties},
    {"propdel", MessageId::OutputTitleProperties},
};

}  // namespace

std::string OutputTitle(std::string_view subcommand) {
    for (const OutputTitleRow& row : kOutputTitles)
        if (row.subcommand == subcommand) return MessageText(row.title);
    // What starts with a dash is an option such as "--version", not a subcommand, and gets the
    // general title. The test for empty must come first, as front() needs a character.
    if (subcommand.empty() || subcommand.front() == '-') return MessageText(MessageId::OutputTitleGeneric);
    constexpr std::size_t kTitleLength = 127;
    return FormatMessage(kTitleLength, MessageId::OutputTitleOther, std::string(subcommand).c_str());
}

std::string LastErrorLine(std::string_view errorText) {
    constexpr std::string_view kPrefix = "svn: E";
    std::string_view last;
    while (!errorText.empty()) {
        const std::size_t end = errorText.find('\n');
        std::string_view line = errorText.substr(0, end);
        // Lines may end in "\r\n"; the "\r" would otherwise show in the box.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // One less than the prefix's length keeps its "E": "svn: E155015: text" gives "E155015:
        // text". Each match replaces the one before, so the last stays.
        if (line.substr(0, kPrefix.size()) == kPrefix) last = line.substr(kPrefix.size() - 1);
        if (end == std::string_view::npos) break;
        errorText.remove_prefix(end + 1);
    }
    return std::string(last);
}

std::vector<std::string> FirstErrorLines(std::string_view text, std::size_t count) {
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < count) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empty lines are skipped without counting, so count lines with text are found if there
        // are that many.
        if (!line.empty()) lines.push_back(platform::Shortened(line, 100));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void ShowResult(std::uint32_t exitCode, Capture& capture, bool direct, const char* note, CaptureWindow window) {
    constexpr std::size_t kLineLength = 111;
    const std::vector<std::string> errorLines = capture.ErrorSize() > 0
                                                    ? FirstErrorLines(capture.ErrorText(4096), kErrorLinesShown)
                                                    : std::vector<std::string>();
    // An exit code of 0 is not enough to skip the box: svn can succeed and still have warned on
    // standard error.
    if (!direct || exitCode != 0 || !errorLines.empty()) {
        const std::string line = exitCode != 0
                                     ? FormatMessage(kLineLength, MessageId::ExitCodeLine, static_cast<int>(exitCode))
                                     : FormatMessage(kLineLength, MessageId::SuccessLine);
        // The items are bare pointers, so line and errorLines must stay alive and unchanged until
        // ShowMessage returns. The title comes first and the buttons last, their number given as
        // the 2 in the call.
        std::vector<const char*> items{MessageText(MessageId::ResultTitle), line.c_str()};
        if (note) items.push_back(note);
        for (const std::string& errorLine : errorLines) items.push_back(errorLine.c_str());
        items.push_back(MessageText(MessageId::ShowOutputButton));
        items.push_back(MessageText(MessageId::SuccessLine));
        const int chosen = ShowMessage(exitCode != 0 ? far::DWORD{far::FMSG_WARNING} : far::DWORD{0}, items.data(),
                                       static_cast<int>(items.size()), 2);
        // Button 0 is the one that shows the output; any other answer ends here.
        if (chosen != 0) return;
    }
    ShowCapture(capture, window);
}

void ShowResultLine(far::DWORD flags, const std::string& line) {
    const char* items[] = {MessageText(MessageId::ResultTitle), line.c_str(), MessageText(MessageId::SuccessLine)};
    ShowMessage(flags, items, 3, 1);
}

std::optional<Capture> RunOrShowFailure(const SvnCommand& command) {
    auto capture = Capture::Create();
    if (!capture) return std::nullopt;
    const RunResult result = command.Run(*capture);
    // The capture is moved out only on success; on failure it must stay here, since ShowResult may
    // still open its view.
    if (result.Succeeded()) return std::move(capture).value();
    ShowResult(result, *capture, true);
    return std::nullopt;
}

bool RunAndShow(const SvnCommand& command) {
    auto capture = Capture::Create();
    if (!capture) return false;
    const RunResult result = command.Run(*capture);
    ShowResult(result, *capture, true);
    return result.Succeeded();
}

void ViewCommandOutput(const SvnCommand& command, const std::string& title) {
    if (auto capture = RunOrShowFailure(command))
        OpenViewer(capture->OutputPath(), title.c_str(), far::VF_DISABLEHISTORY);
}

void ShowCapture(Capture& capture, CaptureWindow window, const char* givenTitle) {
    // Where the view cannot be completed, standard output is still there.
    auto view = capture.ViewPath();
    // A view that could not be made is no reason to show nothing, so the path falls back to the
    // raw output.
    const std::string path = view ? view.value() : capture.OutputPath();
    const std::string title = givenTitle ? std::string(givenTitle) : OutputTitle(capture.Subcommand());
    if (window == CaptureWindow::Viewer) {
        OpenViewer(path, title.c_str(), far::VF_DISABLEHISTORY);
        return;
    }
    // The key is posted before the editor opens so that it is already waiting when the editor
    // starts to read keys. The viewer has no text to lock and returns above.
    PostLockKey();
    OpenEditor(path, title.c_str(), far::EF_ENABLE_F6);
}

void ShowResult(const RunResult& result, Capture& capture, bool direct, const char* note) {
    // The order matters: a result Run has already shown must not bring up a second box, not even
    // for a failed capture.
    if (result.ShownByRun()) return;
    if (result.end == RunEnd::CaptureFailed) {
        // Nothing whole to show: the reason is all there is.
        ShowResultLine(far::FMSG_WARNING, result.reason);
        return;
    }
    // The caller's note wins over the run's own failure line. An empty line becomes null, so that
    // the box gets no blank row; the pointer into result is valid for the whole call.
    const char* line = note ? note : (result.failureLine.empty() ? nullptr : result.failureLine.c_str());
    ShowResult(HostCode(result), capture, direct, line);
}

}  // namespace quibel
