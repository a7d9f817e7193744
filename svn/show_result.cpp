/*
 * Puts the outcome of an svn run in a message box and its captured output in the host's editor.
 * The overload for a RunResult first deals with outcomes that need no box or have only a reason to
 * show, then passes the host's code on to the overload for an exit code, which ends in ShowCapture
 * unless the user declines.
 */
#include "svn/show_result.hpp"

#include <vector>

#include "services/host_services.hpp"

namespace quibel {

namespace {

// Ctrl+L: the editor that opens next locks its text.
void PostLockKey() {
    far::DWORD key = far::KEY_CTRL | 'L';
    far::KeySequence sequence{0, 1, &key};
    AdvancedControl(far::ACTL_POSTKEYSEQUENCE, &sequence);
}

}  // namespace

void ShowResult(std::uint32_t exitCode, const std::string& capturePath, bool direct, const char* note) {
    constexpr std::size_t kLineLength = 111;
    // Direct with code 0 goes straight to the editor; a failure always brings up the box.
    if (!direct || exitCode != 0) {
        const std::string line = exitCode != 0
                                     ? FormatMessage(kLineLength, MessageId::ExitCodeLine, static_cast<int>(exitCode))
                                     : FormatMessage(kLineLength, MessageId::SuccessLine);
        std::vector<const char*> items{MessageText(MessageId::ResultTitle), line.c_str()};
        if (note) items.push_back(note);
        items.push_back(MessageText(MessageId::ShowOutputButton));
        items.push_back(MessageText(MessageId::SuccessLine));
        const int chosen = ShowMessage(exitCode != 0 ? far::DWORD{far::FMSG_WARNING} : far::DWORD{0}, items.data(),
                                       static_cast<int>(items.size()), 2);
        // Index 0 is the button that shows the output; any other answer ends here.
        if (chosen != 0) return;
    }
    ShowCapture(capturePath);
}

void ShowResultLine(far::DWORD flags, const std::string& line) {
    const char* items[] = {MessageText(MessageId::ResultTitle), line.c_str(), MessageText(MessageId::SuccessLine)};
    ShowMessage(flags, items, 3, 1);
}

void ShowCapture(const std::string& capturePath) {
    // Has to come before OpenEditor, since the key is meant for the editor that call opens.
    PostLockKey();
    OpenEditor(capturePath, "SVN log", far::EF_ENABLE_F6);
}

void ShowResult(const RunResult& result, const std::string& capturePath, bool direct, const char* note) {
    // Tested first, so that not even a failed capture is reported twice.
    if (result.ShownByRun()) return;
    if (result.end == RunEnd::CaptureFailed) {
        // Nothing whole to show: the reason is all there is.
        ShowResultLine(far::FMSG_WARNING, result.reason);
        return;
    }
    ShowResult(HostCode(result), capturePath, direct, note);
}

}  // namespace quibel
