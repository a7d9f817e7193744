#include "svn/show_result.hpp"

#include <vector>

#include "services/host_services.hpp"
#include "svn/svn_attempt.hpp"

namespace quibel {

namespace {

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
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, kPrefix.size()) == kPrefix) last = line.substr(kPrefix.size() - 1);
        if (end == std::string_view::npos) break;
        errorText.remove_prefix(end + 1);
    }
    return std::string(last);
}

void ShowResult(std::uint32_t exitCode, const std::string& capturePath, bool direct, const ResultBox& box) {
    constexpr std::size_t kLineLength = 111;
    if (!direct || exitCode != 0) {
        const std::string line = exitCode != 0
                                     ? FormatMessage(kLineLength, MessageId::ExitCodeLine, static_cast<int>(exitCode))
                                     : FormatMessage(kLineLength, MessageId::SuccessLine);
        constexpr std::size_t kReasonWidth = 100;
        const std::string reason = Shortened(box.failureLine, kReasonWidth);
        std::vector<const char*> items{MessageText(MessageId::ResultTitle), line.c_str()};
        if (exitCode != 0 && !reason.empty()) items.push_back(reason.c_str());
        if (box.note) items.push_back(box.note);
        items.push_back(MessageText(MessageId::ShowOutputButton));
        items.push_back(MessageText(MessageId::SuccessLine));
        const int chosen = ShowMessage(exitCode != 0 ? far::DWORD{far::FMSG_WARNING} : far::DWORD{0}, items.data(),
                                       static_cast<int>(items.size()), 2);
        if (chosen != 0) return;
    }
    ShowCapture(capturePath, box.subcommand);
}

void ShowResultLine(far::DWORD flags, const std::string& line) {
    const char* items[] = {MessageText(MessageId::ResultTitle), line.c_str(), MessageText(MessageId::SuccessLine)};
    ShowMessage(flags, items, 3, 1);
}

void ShowCapture(const std::string& capturePath, std::string_view subcommand) {
    PostLockKey();
    OpenEditor(capturePath, OutputTitle(subcommand).c_str(), far::EF_ENABLE_F6);
}

void ShowResult(const RunResult& result, const std::string& capturePath, bool direct, const char* note) {
    if (result.ShownByRun()) return;
    if (result.end == RunEnd::CaptureFailed) {
        // Nothing whole to show: the reason is all there is.
        ShowResultLine(far::FMSG_WARNING, result.reason);
        return;
    }
    ShowResult(HostCode(result), capturePath, direct, {result.subcommand, note, result.failureLine});
}

}  // namespace quibel
