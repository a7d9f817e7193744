/*
 * Asks for the settings of svn log, builds the command and shows what svn answers. LogWithOptions
 * runs the steps in order: AskLogSettings edits the settings kept between calls, TargetsOf chooses
 * between a working-copy path and the URL form, LogCommand puts settings and targets together, and
 * the result is shown. The settings must be final before TargetsOf, since they decide whether the
 * folder's revision has to be read. A step that yields nothing ends the call with false.
 */
#include "operations/log_options.hpp"

#include <algorithm>
#include <cctype>

#include "operations/svn_run.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/show_result.hpp"

namespace quibel {

namespace {

constexpr std::size_t kTextLength = 1023;
// Names under which the host keeps the entries typed in the two edit fields; with another name a
// field no longer offers its earlier entries.
constexpr const char kRevisionHistory[] = "revision";
constexpr const char kSearchHistory[] = "svnlogsearch";
// svn says so when a working-copy item was never committed.
constexpr std::string_view kNoCommittedRevision = "E195002";

// An empty limit, revisions or search adds no option of its own, though for empty revisions
// AppendRevisions may still choose a range. The limit stays text because it goes to svn as typed.
struct LogSettings {
    std::string limit = "100";
    std::string revisions;
    bool changedPaths = false;
    bool stopOnCopy = false;
    std::string search;
    bool newer = true;
};

// The dialog reopens as the user left it, for as long as the plugin is loaded.
LogSettings& Remembered() {
    static LogSettings settings;
    return settings;
}

// Empty is valid and means no limit. Nine digits at most keep the value within a 32-bit int, so
// std::stoi cannot throw: 999999999 fits, while 9999999999 would not. The digit test refuses signs
// and inner spaces, and the last line refuses "0" and "000".
bool IsValidLimit(const std::string& limit) {
    constexpr std::size_t kMaximumDigits = 9;
    if (limit.empty()) return true;
    if (limit.size() > kMaximumDigits) return false;
    if (!std::all_of(limit.begin(), limit.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
    return std::stoi(limit) > 0;
}

// Strips spaces but not tabs. For "  10 " first is 2 and the last non-space is 3, so two
// characters are taken; text of spaces alone returns early, as there is no position to count from.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// false when the user cancelled.
bool AskLogSettings(LogSettings& settings) {
    // In the order of the items array below, which is indexed by these names.
    enum : int {
        kBox,
        kLimitLabel,
        kLimit,
        kRevisionsLabel,
        kRevisions,
        kChangedPaths,
        kStopOnCopy,
        kSearchLabel,
        kSearch,
        kNewer,
        kRule,
        kOk,
        kCancel
    };
    // Each pass builds the items anew from settings, which the pass before has filled, so after
    // the warning about the limit the dialog comes back with what was typed.
    while (true) {
        far::FarDialogItem items[] = {
            MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 64, 10, 0, 0, 0, MessageText(MessageId::LogTitle)),
            MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, MessageText(MessageId::LogLimit)),
            MakeDialogItem(far::DI_EDIT, 33, 2, 42, 0, 0, far::DIF_SELECTONENTRY, 0, ""),
            MakeDialogItem(far::DI_TEXT, 5, 3, 0, 0, 0, 0, 0, MessageText(MessageId::LogRevisions)),
            MakeHistoryEdit(33, 3, 62, 0, kRevisionHistory),
            MakeDialogItem(far::DI_CHECKBOX, 5, 4, 0, 0, settings.changedPaths, 0, 0,
                           MessageText(MessageId::LogChangedPaths)),
            MakeDialogItem(far::DI_CHECKBOX, 5, 5, 0, 0, settings.stopOnCopy, 0, 0,
                           MessageText(MessageId::LogStopOnCopy)),
            MakeDialogItem(far::DI_TEXT, 5, 6, 0, 0, 0, 0, 0, MessageText(MessageId::LogSearch)),
            MakeHistoryEdit(33, 6, 62, 0, kSearchHistory),
            MakeDialogItem(far::DI_CHECKBOX, 5, 7, 0, 0, settings.newer, 0, 0, MessageText(MessageId::LogNewer)),
            MakeDialogItem(far::DI_TEXT, 4, 8, 0, 0, 0, far::DIF_SEPARATOR, 0, ""),
            MakeDialogItem(far::DI_BUTTON, 0, 9, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
            MakeDialogItem(far::DI_BUTTON, 0, 9, 0, 0, 0, far::DIF_CENTERGROUP, 0,
                           MessageText(MessageId::CancelButton)),
        };
        SetDialogItemText(items[kLimit], settings.limit);
        SetDialogItemText(items[kRevisions], settings.revisions);
        SetDialogItemText(items[kSearch], settings.search);
        if (ShowDialog(68, 12, items, static_cast<int>(std::size(items))) != kOk) return false;
        settings.limit = Trimmed(DialogItemText(items[kLimit]));
        settings.revisions = Trimmed(DialogItemText(items[kRevisions]));
        settings.changedPaths = items[kChangedPaths].Selected != 0;
        settings.stopOnCopy = items[kStopOnCopy].Selected != 0;
        // Not trimmed, unlike the two fields above: spaces at the ends are part of the search
        // text.
        settings.search = DialogItemText(items[kSearch]);
        settings.newer = items[kNewer].Selected != 0;
        if (IsValidLimit(settings.limit)) return true;
        ShowText(far::FMSG_WARNING | far::FMSG_MB_OK, MessageText(MessageId::LimitInvalid));
    }
}

// What svn log is given: one working-copy path (or none for the folder), or,
// for several items, the folder's URL and their paths relative to it, as svn
// takes only one working-copy path.
struct LogTargets {
    std::string folderUrl;        // "" for the working-copy form
    std::string workingRevision;  // of the folder, for the URL form without newer revisions
    std::vector<std::string> names;
};

// One value of svn info about the folder itself, as no path is added. When svn ran and failed, its
// output is shown here, so callers just pass the nullopt on.
std::optional<std::string> FolderItem(const std::string& folder, const char* item) {
    SvnCommand command("info", folder);
    command.AddOption("--show-item", item);
    auto read = RunForOutput(command);
    if (!read) return std::nullopt;
    if (read->code == 0) return FirstLine(read->text);
    ShowResult(read->code, read->capture, true);
    return std::nullopt;
}

// With no name or one, the names pass through and both strings stay empty, which is how the later
// steps recognise the working-copy form. With several, the URL is read, and the revision too when
// neither a typed range nor newer revisions are wanted, the one case in which AppendRevisions uses
// it.
std::optional<LogTargets> TargetsOf(const std::string& folder, const std::vector<std::string>& names,
                                    const LogSettings& settings) {
    if (names.size() <= 1) return LogTargets{{}, {}, names};
    auto url = FolderItem(folder, "url");
    if (!url) return std::nullopt;
    std::string revision;
    if (!settings.newer && settings.revisions.empty()) {
        auto working = FolderItem(folder, "revision");
        if (!working) return std::nullopt;
        revision = *working;
    }
    return LogTargets{*url, revision, names};
}

// A typed range wins. Otherwise a single path with newer ticked gets "HEAD:1", and several items
// with newer unticked, in a folder at revision 120, get "120:1". In the two remaining cases svn's
// own starting point is already the wanted one, so no option is added.
void AppendRevisions(SvnCommand& command, const LogSettings& settings, const LogTargets& targets) {
    std::string range = settings.revisions;
    // A working-copy path's log starts at the working copy's revision, a
    // URL's at the repository's newest one.
    if (range.empty() && settings.newer && targets.folderUrl.empty()) range = "HEAD:1";
    if (range.empty() && !targets.workingRevision.empty()) range = targets.workingRevision + ":1";
    if (range.empty()) return;
    command.AddOption("--revision", range);
}

SvnCommand LogCommand(const std::string& folder, const LogSettings& settings, const LogTargets& targets) {
    SvnCommand command("log", folder);
    if (!settings.limit.empty()) command.AddOption("--limit", settings.limit);
    AppendRevisions(command, settings, targets);
    if (settings.changedPaths) command.AddOption("--verbose");
    if (settings.stopOnCopy) command.AddOption("--stop-on-copy");
    if (!settings.search.empty()) command.AddOption("--search", settings.search);
    if (targets.folderUrl.empty()) {
        for (const std::string& name : targets.names) command.AddPath(name);
        return command;
    }
    // The URL has to come before the names, as svn takes the operands after it as relative to it.
    command.AddOperand(targets.folderUrl);
    // Paths after a URL are taken literally, '@' included.
    for (const std::string& name : targets.names) command.AddLiteralPath(name);
    return command;
}

std::string ItemName(const std::string& folder, const std::vector<std::string>& names) {
    if (!names.empty()) return names.front();
    const std::string_view name = platform::FileNamePart(folder);
    return name.empty() ? folder : std::string(name);
}

}  // namespace

bool LogWithOptions(const std::string& folder, const std::vector<std::string>& names) {
    LogSettings& settings = Remembered();
    if (!AskLogSettings(settings)) return false;
    const auto targets = TargetsOf(folder, names, settings);
    if (!targets) return false;
    const SvnCommand command = LogCommand(folder, settings, *targets);
    auto capture = Capture::Create();
    if (!capture) return false;
    const RunResult result = command.Run(*capture);
    // Looks for the error's code rather than its wording, because svn translates its messages but
    // not the codes. Just this failure gets a plain message; any other result, good or bad, goes
    // to ShowResult below.
    if (result.Exited() && !result.Succeeded() &&
        capture->ErrorText().find(kNoCommittedRevision) != std::string::npos) {
        ShowText(far::FMSG_WARNING | far::FMSG_MB_OK,
                 FormatMessage(kTextLength, MessageId::NotInRepository, ItemName(folder, names).c_str()));
        return false;
    }
    ShowResult(result, *capture, true);
    return result.Succeeded();
}

}  // namespace quibel
