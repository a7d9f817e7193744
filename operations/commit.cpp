#include "operations/commit.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "operations/confirm.hpp"
#include "operations/kept_message.hpp"
#include "operations/svn_run.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/dialog_items.hpp"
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

struct Change {
    std::string line;
    std::string changelist;
};

// What svn status says of the targets for a commit.
struct CommitScan {
    std::vector<Change> changes;
    std::vector<std::string> changelists;  // of the changes, sorted, each once
    bool anyLock = false;                  // a lock held here that the commit would release
    std::vector<std::string> paths;        // of the changes, as svn named them
};

std::string MessageFileText(const std::string& keptMessage, const std::vector<Change>& changes) {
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
    const bool grouped =
        std::any_of(changes.begin(), changes.end(), [](const Change& c) { return !c.changelist.empty(); });
    if (!grouped) {
        for (const Change& change : changes) line(change.line);
        return text;
    }
    // Each changelist's changes under its name, those in none last.
    std::vector<std::string> lists;
    for (const Change& change : changes)
        if (std::find(lists.begin(), lists.end(), change.changelist) == lists.end()) lists.push_back(change.changelist);
    std::sort(lists.begin(), lists.end(),
              [](const std::string& a, const std::string& b) { return !a.empty() && (b.empty() || a < b); });
    for (const std::string& list : lists) {
        line(list.empty() ? std::string(MessageText(MessageId::CommitNoChangelistHeading))
                          : FormatMessage(600, MessageId::CommitChangelistHeading, list.c_str()));
        for (const Change& change : changes)
            if (change.changelist == list) line(change.line);
    }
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

// The changes svn commit would send for targets; nullopt when svn status
// failed (it has said why).
std::optional<CommitScan> ChangesToCommit(const std::string& folder, const std::vector<std::string>& targets) {
    StatusQuery query;
    query.folder = folder;
    if (!targets.empty()) query.targets = targets;
    CommitScan scan;
    const StatusOutcome outcome = RunStatus(query, [&scan](const StatusRecord& record) {
        scan.anyLock = scan.anyLock || !record.lockToken.empty();
        if (!WillBeCommitted(record)) return;
        scan.changes.push_back({ChangeLine(record), record.changelist});
        if (!record.changelist.empty()) scan.changelists.push_back(record.changelist);
        scan.paths.push_back(record.path);
    });
    if (!outcome.ok()) return std::nullopt;
    std::sort(scan.changelists.begin(), scan.changelists.end());
    scan.changelists.erase(std::unique(scan.changelists.begin(), scan.changelists.end()), scan.changelists.end());
    return scan;
}

// How the commit treats changelists and locks, where there are any.
struct CommitChoices {
    std::string onlyChangelist;  // "" for every change
    bool keepChangelists = false;
    bool keepLocks = false;
};

// The box offers a few changelists; more are committed by naming their items.
constexpr std::size_t kMostChangelistsOffered = 8;

// The choices, asked only where there is a changelist or a lock; nullopt
// when the user cancelled.
std::optional<CommitChoices> AskCommitChoices(const CommitScan& scan) {
    CommitChoices choices;
    if (scan.changelists.empty() && !scan.anyLock) return choices;
    const std::size_t lists = std::min(scan.changelists.size(), kMostChangelistsOffered);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < lists; ++i)
        texts.push_back(FormatMessage(500, MessageId::CommitOnlyChangelist, scan.changelists[i].c_str()));
    std::vector<far::FarDialogItem> items;
    int y = 2;
    items.push_back(
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 62, 0, 0, 0, 0, MessageText(MessageId::CommitOptionsTitle)));
    const std::size_t firstList = items.size();
    if (lists > 0) {
        items.push_back(MakeDialogItem(far::DI_RADIOBUTTON, 5, y++, 60, 0, 1, far::DIF_GROUP, 0,
                                       MessageText(MessageId::CommitAllChanges)));
        for (const std::string& text : texts)
            items.push_back(MakeDialogItem(far::DI_RADIOBUTTON, 5, y++, 60, 0, 0, 0, 0, text.c_str()));
    }
    const std::size_t keepLists = items.size();
    if (lists > 0)
        items.push_back(
            MakeDialogItem(far::DI_CHECKBOX, 5, y++, 60, 0, 0, 0, 0, MessageText(MessageId::KeepChangelists)));
    const std::size_t keepLocks = items.size();
    if (scan.anyLock)
        items.push_back(MakeDialogItem(far::DI_CHECKBOX, 5, y++, 60, 0, 0, 0, 0, MessageText(MessageId::KeepLocks)));
    items.push_back(MakeDialogItem(far::DI_TEXT, 4, y++, 61, 0, 0, far::DIF_SEPARATOR, 0, ""));
    const auto ok = static_cast<int>(items.size());
    items.push_back(
        MakeDialogItem(far::DI_BUTTON, 0, y, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)));
    items.push_back(
        MakeDialogItem(far::DI_BUTTON, 0, y, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)));
    items[0].Y2 = y + 1;
    if (ShowDialog(66, y + 3, items.data(), static_cast<int>(items.size())) != ok) return std::nullopt;
    for (std::size_t i = 0; i < lists; ++i)
        if (items[firstList + 1 + i].Selected) choices.onlyChangelist = scan.changelists[i];
    choices.keepChangelists = lists > 0 && items[keepLists].Selected != 0;
    choices.keepLocks = scan.anyLock && items[keepLocks].Selected != 0;
    return choices;
}

bool ConfirmedByDefault(const std::string& folder, const std::vector<std::string>& targets) {
    const std::string_view name = platform::FileNamePart(folder);
    return ConfirmOperation(MessageText(MessageId::NameCommit), targets, name.empty() ? folder : std::string(name));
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
    return RunOrShowFailure(command).has_value();
}

}  // namespace

bool CommitWithMessage(const std::string& folder, const std::vector<std::string>& targets,
                       const std::function<bool()>& confirmed) {
    auto scan = ChangesToCommit(folder, targets);
    if (!scan) return false;
    if (scan->changes.empty()) {
        ShowResultLine(0, MessageText(MessageId::NothingToCommit));
        return false;
    }
    const std::optional<CommitChoices> choices = AskCommitChoices(*scan);
    if (!choices) return false;
    std::vector<Change>* changes = &scan->changes;
    if (!choices->onlyChangelist.empty())
        std::erase_if(*changes, [&](const Change& change) { return change.changelist != choices->onlyChangelist; });

    auto message = TemporaryFile::Create();
    if (!message) return false;
    KeptMessage keptMessage = KeptMessage::For(folder);
    // A message file cut short could lose the marker line, and svn would then
    // commit the file list as the message.
    if (!WriteWholeFile(message->Path(), MessageFileText(keptMessage.Text(), *changes))) return false;
    // Leaving the kept message as it is commits it; leaving an empty one
    // unsaved is leaving Commit.
    const int edited = OpenEditor(message->Path(), MessageText(MessageId::CommitMessageTitle), far::EF_DISABLEHISTORY);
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
    if (!choices->onlyChangelist.empty()) command.AddOption("--changelist", choices->onlyChangelist);
    if (choices->keepChangelists) command.AddOption("--keep-changelists");
    if (choices->keepLocks) command.AddOption("--no-unlock");
    // svn commit of the whole folder stops at a name it cannot read: the
    // changes listed go by name instead.
    const bool byName = targets.empty() && ReadableEntriesBesideUnreadable(folder).has_value();
    for (const std::string& target : byName ? scan->paths : targets) command.AddPath(target);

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
