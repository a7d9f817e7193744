#include "operations/commit.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "operations/confirm.hpp"
#include "operations/kept_message.hpp"
#include "operations/svn_run.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/status_reader.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

#if defined(_WIN32)
constexpr std::string_view kTextLineEnd = "\r\n";
#else
constexpr std::string_view kTextLineEnd = "\n";
#endif

// Only what the user types above this line is committed.
constexpr std::string_view kMarkerLine = "--This line, and those below, will be ignored--";
constexpr std::string_view kRuleLine = ": ----------------------------------------------------------------------";
constexpr std::string_view kListHeading = ": Changes to commit:";
constexpr std::string_view kListPrefix = ":     ";

// What svn commit sends: changed, added, replaced and deleted items, and
// changed properties (a folder's too). Missing, unversioned and conflicted
// items are not committed.
bool WillBeCommitted(const StatusRecord& record) {
    using enum ItemStatus;
    const ItemStatus item = record.item;
    return item == Modified || item == Added || item == Replaced || item == Deleted || record.properties == Modified;
}

// The two status columns and the path, as svn status shows them.
std::string ChangeLine(const StatusRecord& record) {
    std::string line(kListPrefix);
    line += StatusLetter(record.item);
    line += StatusLetter(record.properties);
    line += ' ';
    line += record.path;
    return line;
}

std::string MessageFileText(const std::string& keptMessage, const std::vector<std::string>& changes) {
    std::string text = keptMessage;
    if (!text.empty() && text.back() != '\n') text += kTextLineEnd;
    auto line = [&text](std::string_view content) {
        text += content;
        text += kTextLineEnd;
    };
    if (keptMessage.empty()) line("");
    line(kMarkerLine);
    line(kRuleLine);
    line(kListHeading);
    for (const std::string& change : changes) line(change);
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

bool WriteWholeFile(const std::string& path, std::string_view text) {
    auto file = platform::File::OpenTruncated(path);
    return file && file->WriteAll(text) && file->Close();
}

// The changes svn commit would send for targets, as list lines; nullopt when
// svn status failed (it has said why).
std::optional<std::vector<std::string>> ChangesToCommit(const std::string& folder,
                                                        const std::vector<std::string>& targets,
                                                        std::vector<std::string>& paths) {
    StatusQuery query;
    query.folder = folder;
    if (!targets.empty()) query.targets = targets;
    std::vector<std::string> changes;
    const StatusOutcome outcome = RunStatus(query, [&](const StatusRecord& record) {
        if (!WillBeCommitted(record)) return;
        changes.push_back(ChangeLine(record));
        paths.push_back(record.path);
    });
    if (!outcome.ok()) return std::nullopt;
    return changes;
}

bool ConfirmedByDefault(const std::string& folder, const std::vector<std::string>& targets) {
    const std::string_view name = platform::FileNamePart(folder);
    return ConfirmOperation(kCommitTitle, targets, name.empty() ? folder : std::string(name));
}

// What svn says when an item changed in the repository since the working
// copy's revision: from the working copy, the repository and its access.
bool IsOutOfDate(std::string_view reason) {
    constexpr std::string_view kOutOfDate[] = {"E155011", "E160028", "E170004"};
    for (std::string_view code : kOutOfDate)
        if (reason.substr(0, code.size()) == code) return true;
    return false;
}

enum class AfterOutOfDate { Update, ShowOutput, Leave };

// The result box with svn's first lines, and the offer.
AfterOutOfDate OfferUpdate(const RunResult& result, const Capture& capture, const char* note) {
    constexpr std::size_t kLineLength = 111;
    constexpr std::size_t kErrorLinesShown = 3;
    const std::string exitLine =
        FormatMessage(kLineLength, MessageId::ExitCodeLine, static_cast<int>(HostCode(result)));
    const std::vector<std::string> errorLines = FirstErrorLines(capture.ErrorText(), kErrorLinesShown);
    std::vector<const char*> items = {MessageText(MessageId::ResultTitle), exitLine.c_str()};
    if (note) items.push_back(note);
    for (const std::string& line : errorLines) items.push_back(line.c_str());
    for (MessageId id : {MessageId::UpdateThenCommitButton, MessageId::ShowOutputButton, MessageId::SuccessLine})
        items.push_back(MessageText(id));
    switch (ShowMessage(far::FMSG_WARNING, items.data(), static_cast<int>(items.size()), 3)) {
        case 0: return AfterOutOfDate::Update;
        case 1: return AfterOutOfDate::ShowOutput;
        default: return AfterOutOfDate::Leave;
    }
}

// svn update of what is committed; its output is shown only when it failed.
bool UpdateTargets(const std::string& folder, const std::vector<std::string>& targets) {
    SvnCommand command("update", folder);
    if (targets.empty()) command.AddPath(".");
    for (const std::string& target : targets) command.AddPath(target);
    auto capture = Capture::Create();
    if (!capture) return false;
    const RunResult result = command.Run(*capture);
    if (result.Succeeded()) return true;
    ShowResult(result, *capture, true);
    return false;
}

}  // namespace

bool CommitWithMessage(const std::string& folder, const std::vector<std::string>& targets,
                       const std::function<bool()>& confirmed) {
    std::vector<std::string> changedPaths;
    const auto changes = ChangesToCommit(folder, targets, changedPaths);
    if (!changes) return false;
    if (changes->empty()) {
        ShowResultLine(0, MessageText(MessageId::NothingToCommit));
        return false;
    }

    auto message = TemporaryFile::Create();
    if (!message) return false;
    KeptMessage keptMessage = KeptMessage::For(folder);
    // A message file cut short could lose the marker line, and svn would then
    // commit the file list as the message.
    if (!WriteWholeFile(message->Path(), MessageFileText(keptMessage.Text(), *changes))) return false;
    // Leaving the kept message as it is commits it; leaving an empty one
    // unsaved is leaving Commit.
    const int edited = OpenEditor(message->Path(), "SVN commit message", far::EF_DISABLEHISTORY);
    if (edited != far::EEC_MODIFIED && (edited != far::EEC_NOT_MODIFIED || keptMessage.Text().empty())) return false;

    auto typed = platform::ReadWholeFile(message->Path());
    if (!typed) return false;
    const std::string usersMessage = TextAboveMarker(typed.value());
    // Kept before anything else can go wrong: a declined confirmation, a
    // failed or broken-off commit all leave it for the next Commit.
    const bool kept = keptMessage.Keep(usersMessage);
    if (!(confirmed ? confirmed() : ConfirmedByDefault(folder, targets))) return false;
    if (!WriteWholeFile(message->Path(), usersMessage)) return false;

    SvnCommand command("commit", folder);
    command.AddOption("--file", SafePathOperand(message->Path(), PegRevisions::Literal));
    // svn commit of the whole folder stops at a name it cannot read: the
    // changes listed go by name instead.
    const bool byName = targets.empty() && ReadableEntriesBesideUnreadable(folder).has_value();
    for (const std::string& target : byName ? changedPaths : targets) command.AddPath(target);

    const char* note = kept ? MessageText(MessageId::CommitMessageKept) : nullptr;
    while (true) {
        auto capture = Capture::Create();
        if (!capture) return false;
        const RunResult result = command.Run(*capture);
        if (result.Succeeded()) {
            keptMessage.Forget();
            ShowResult(result, *capture, true);
            return true;
        }
        if (result.ShownByRun()) {
            if (note) ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::CommitMessageKept));
            return false;
        }
        if (NeedsCleanup(result, capture->ErrorText(), true)) {
            if (!CleanUpToRepeat(folder, result, *capture)) return false;
            continue;
        }
        if (!IsOutOfDate(LastErrorLine(capture->ErrorText()))) {
            ShowResult(result, *capture, true, note);
            return false;
        }
        switch (OfferUpdate(result, *capture, note)) {
            case AfterOutOfDate::ShowOutput: ShowCapture(*capture); return false;
            case AfterOutOfDate::Leave: return false;
            case AfterOutOfDate::Update:
                if (!UpdateTargets(folder, targets)) return false;
                break;
        }
    }
}

}  // namespace quibel
