#include "operations/commit.hpp"

#include <string_view>

#include "marking/marking.hpp"
#include "marking/text_lines.hpp"
#include "operations/confirm.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

// Only what the user types above this line is committed.
constexpr std::string_view kMarkerLine = "--This line, and those below, will be ignored--";
constexpr std::string_view kRuleLine = ": ----------------------------------------------------------------------";
constexpr std::string_view kListHeading = ": Modified and Added Files:";
constexpr std::string_view kListPrefix = ":     ";

std::string MessageFileText(const std::vector<std::string>& names) {
    std::string text;
    auto line = [&text](std::string_view first, std::string_view second = {}) {
        text += first;
        text += second;
        text += kTextLineEnd;
    };
    line("");
    line(kMarkerLine);
    line(kRuleLine);
    line(kListHeading);
    for (const std::string& name : names) line(kListPrefix, name);
    return text;
}

// svn cuts a message at this line only when it speaks English (it looks for
// its own translation of it), so the plugin cuts the message itself.
std::string TextAboveMarker(std::string_view text) {
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        const std::size_t end = text.find('\n', lineStart);
        std::string_view line = text.substr(lineStart, end == std::string_view::npos ? end : end - lineStart);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == kMarkerLine) return std::string(text.substr(0, lineStart));
        if (end == std::string_view::npos) break;
        lineStart = end + 1;
    }
    return std::string(text);
}

bool KeepOnlyTheUsersMessage(const std::string& path) {
    auto text = platform::ReadWholeFile(path);
    if (!text) return false;
    auto file = platform::File::OpenTruncated(path);
    return file && file->WriteAll(TextAboveMarker(text.value())) && file->Close();
}

bool ConfirmedByDefault(const std::vector<std::string>& targets) {
    auto folder = platform::CurrentFolder();
    const std::string name = folder ? std::string(platform::FileNamePart(folder.value())) : std::string(".");
    return ConfirmOperation(kCommitTitle, targets, name);
}

}  // namespace

void CommitWithMessage(const std::vector<std::string>& targets, const std::function<bool()>& confirmed) {
    auto message = TemporaryFile::Create();
    if (!message) return;
    auto file = platform::File::OpenTruncated(message->Path());
    if (!file) return;

    std::vector<std::string> names;
    if (!ModifiedScan(".", names)) return;
    // A message file cut short could lose the marker line, and svn would then
    // commit the file list as the message.
    if (!file->WriteAll(MessageFileText(names)) || !file->Close()) return;
    if (names.empty()) return;

    if (OpenEditor(message->Path(), "SVN commit message", far::EF_DISABLEHISTORY) != far::EEC_MODIFIED) return;
    if (!(confirmed ? confirmed() : ConfirmedByDefault(targets))) return;
    if (!KeepOnlyTheUsersMessage(message->Path())) return;

    SvnCommand command;
    command.AppendText(" ");
    command.AppendText("commit");
    command.AppendText(" --");
    command.AppendText("file");
    command.AppendLiteralPath(message->Path());
    for (const std::string& target : targets) command.AppendPath(target);

    auto capture = TemporaryFile::Create();
    if (!capture) return;
    ShowResult(command.Run(capture->Path()), capture->Path(), true);
}

}  // namespace quibel
