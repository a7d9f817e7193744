#include "operations/commit.hpp"

#include <string_view>

#include "marking/marking.hpp"
#include "marking/text_lines.hpp"
#include "operations/confirm.hpp"
#include "platform/files.hpp"
#include "plugin/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

// svn cuts a log message at this line, so only what the user types above it
// is committed.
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

}  // namespace

void CommitWithMessage(const std::vector<std::string>& targets) {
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
    if (ConfirmOperation(kCommit, targets) != 0) return;

    SvnCommand command;
    command.AppendText(" ");
    command.AppendText("commit");
    command.AppendText(" --");
    command.AppendText("file");
    command.AppendLiteralPath(message->Path());
    for (const std::string& target : targets) command.AppendPath(target);

    auto capture = TemporaryFile::Create();
    if (!capture) return;
    const std::uint32_t code = command.Run(capture->Path());
    ShowResult(code, capture->Path(), true);
}

}  // namespace quibel
