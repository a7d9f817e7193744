#include "svn/show_result.hpp"

#include "platform/text.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/svn_attempt.hpp"

namespace quibel {

namespace {

constexpr std::size_t kErrorLinesShown = 3;

// Ctrl+L: the editor that opens next locks its text.
void PostLockKey() {
    far::DWORD key = far::KEY_CTRL | 'L';
    far::KeySequence sequence{0, 1, &key};
    AdvancedControl(far::ACTL_POSTKEYSEQUENCE, &sequence);
}

}  // namespace

std::vector<std::string> FirstErrorLines(std::string_view text, std::size_t count) {
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < count) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(platform::Shortened(line, 100));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void ShowResult(std::uint32_t exitCode, Capture& capture, bool direct, const char* note, const char* viewerTitle) {
    constexpr std::size_t kLineLength = 111;
    const std::vector<std::string> errorLines = capture.ErrorSize() > 0
                                                    ? FirstErrorLines(capture.ErrorText(4096), kErrorLinesShown)
                                                    : std::vector<std::string>();
    if (!direct || exitCode != 0 || !errorLines.empty()) {
        const std::string line = exitCode != 0
                                     ? FormatMessage(kLineLength, MessageId::ExitCodeLine, static_cast<int>(exitCode))
                                     : FormatMessage(kLineLength, MessageId::SuccessLine);
        std::vector<const char*> items{MessageText(MessageId::ResultTitle), line.c_str()};
        if (note) items.push_back(note);
        for (const std::string& errorLine : errorLines) items.push_back(errorLine.c_str());
        items.push_back(MessageText(MessageId::ShowOutputButton));
        items.push_back(MessageText(MessageId::SuccessLine));
        const int chosen = ShowMessage(exitCode != 0 ? far::DWORD{far::FMSG_WARNING} : far::DWORD{0}, items.data(),
                                       static_cast<int>(items.size()), 2);
        if (chosen != 0) return;
    }
    ShowCapture(capture, viewerTitle);
}

void ShowResultLine(far::DWORD flags, const std::string& line) {
    const char* items[] = {MessageText(MessageId::ResultTitle), line.c_str(), MessageText(MessageId::SuccessLine)};
    ShowMessage(flags, items, 3, 1);
}

void ShowCapture(Capture& capture, const char* viewerTitle) {
    // Where the view cannot be completed, standard output is still there.
    auto view = capture.ViewPath();
    const std::string path = view ? view.value() : capture.OutputPath();
    if (viewerTitle) {
        OpenViewer(path, viewerTitle, far::VF_DISABLEHISTORY);
        return;
    }
    PostLockKey();
    OpenEditor(path, "SVN log", far::EF_ENABLE_F6);
}

void ShowResult(const RunResult& result, Capture& capture, bool direct, const char* note) {
    if (result.ShownByRun()) return;
    if (result.end == RunEnd::CaptureFailed) {
        // Nothing whole to show: the reason is all there is.
        ShowResultLine(far::FMSG_WARNING, result.reason);
        return;
    }
    ShowResult(HostCode(result), capture, direct, note);
}

}  // namespace quibel
