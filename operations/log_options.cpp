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
constexpr const char kRevisionHistory[] = "revision";
constexpr const char kSearchHistory[] = "svnlogsearch";
// svn says so when a working-copy item was never committed.
constexpr std::string_view kNoCommittedRevision = "E195002";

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

bool IsValidLimit(const std::string& limit) {
    constexpr std::size_t kMaximumDigits = 9;
    if (limit.empty()) return true;
    if (limit.size() > kMaximumDigits) return false;
    if (!std::all_of(limit.begin(), limit.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
    return std::stoi(limit) > 0;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// false when the user cancelled.
bool AskLogSettings(LogSettings& settings) {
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
    while (true) {
        far::FarDialogItem items[] = {
            MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 64, 10, 0, 0, 0, MessageText(MessageId::LogTitle)),
            MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, MessageText(MessageId::LogLimit)),
            MakeDialogItem(far::DI_EDIT, 33, 2, 42, 0, 0, 0, 0, ""),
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

std::optional<std::string> FolderItem(const char* item) {
    auto read = RunForOutput([&](SvnCommand& command) {
        AppendSubcommand(command, "info");
        AppendOption(command, "show-item");
        command.AppendArgument(item);
    });
    if (!read) return std::nullopt;
    if (read->code == 0) return FirstLine(read->text);
    ShowResult(read->run, read->capture.Path(), true);
    return std::nullopt;
}

std::optional<LogTargets> TargetsOf(const std::vector<std::string>& names, const LogSettings& settings) {
    if (names.size() <= 1) return LogTargets{{}, {}, names};
    auto url = FolderItem("url");
    if (!url) return std::nullopt;
    std::string revision;
    if (!settings.newer && settings.revisions.empty()) {
        auto working = FolderItem("revision");
        if (!working) return std::nullopt;
        revision = *working;
    }
    return LogTargets{*url, revision, names};
}

void AppendRevisions(SvnCommand& command, const LogSettings& settings, const LogTargets& targets) {
    std::string range = settings.revisions;
    // A working-copy path's log starts at the working copy's revision, a
    // URL's at the repository's newest one.
    if (range.empty() && settings.newer && targets.folderUrl.empty()) range = "HEAD:1";
    if (range.empty() && !targets.workingRevision.empty()) range = targets.workingRevision + ":1";
    if (range.empty()) return;
    AppendOption(command, "revision");
    command.AppendArgument(range);
}

void BuildLog(SvnCommand& command, const LogSettings& settings, const LogTargets& targets) {
    AppendSubcommand(command, "log");
    if (!settings.limit.empty()) {
        AppendOption(command, "limit");
        command.AppendArgument(settings.limit);
    }
    AppendRevisions(command, settings, targets);
    if (settings.changedPaths) AppendOption(command, "verbose");
    if (settings.stopOnCopy) AppendOption(command, "stop-on-copy");
    if (!settings.search.empty()) {
        AppendOption(command, "search");
        command.AppendArgument(settings.search);
    }
    if (targets.folderUrl.empty()) {
        for (const std::string& name : targets.names) command.AppendPath(name);
        return;
    }
    command.AppendArgument(targets.folderUrl);
    // Paths after a URL are taken literally, '@' included.
    for (const std::string& name : targets.names) command.AppendLiteralPath(name);
}

std::string ItemName(const std::vector<std::string>& names) {
    if (!names.empty()) return names.front();
    auto current = platform::CurrentFolder();
    return current ? std::string(platform::FileNamePart(current.value())) : std::string(".");
}

}  // namespace

void LogWithOptions(const std::vector<std::string>& names) {
    LogSettings& settings = Remembered();
    if (!AskLogSettings(settings)) return;
    const auto targets = TargetsOf(names, settings);
    if (!targets) return;
    SvnCommand command;
    BuildLog(command, settings, *targets);
    auto capture = TemporaryFile::Create();
    if (!capture) return;
    const RunResult result = command.Run(*capture);
    auto text = platform::ReadWholeFile(capture->Path());
    if (result.Exited() && !result.Succeeded() && text &&
        text.value().find(kNoCommittedRevision) != std::string::npos) {
        ShowText(far::FMSG_WARNING | far::FMSG_MB_OK,
                 FormatMessage(kTextLength, MessageId::NotInRepository, ItemName(names).c_str()));
        return;
    }
    ShowResult(result, capture->Path(), true);
}

}  // namespace quibel
