#include "panel/folder_status.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/child_environment.hpp"
#include "platform/environment.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

// Every state of every entry, ignored ones too, and nothing below the
// folder's own entries; entries named one by one are each reported alone.
StatusQuery QueryOf(const std::string& folder, RepositoryCheck check, const std::vector<std::string>& names) {
    StatusQuery query;
    query.folder = folder;
    // The listing matches svn's names with the folder's own in svn's form.
    query.svnPaths = true;
    query.verbose = true;
    query.noIgnore = true;
    query.askRepository = check == RepositoryCheck::Yes;
    query.depth = names.empty() ? StatusDepth::Immediates : StatusDepth::Empty;
    if (!names.empty()) query.targets = names;
    return query;
}

bool IsBareName(std::string_view path) {
    if (path.empty() || path == "." || path == "..") return false;
    for (char c : path)
        if (platform::IsPathSeparator(c)) return false;
    return true;
}

// Appends text to the status's texts; its offset.
std::uint32_t Keep(FolderStatus& status, std::string_view text) {
    const auto offset = static_cast<std::uint32_t>(status.texts.size());
    status.texts.append(text);
    return offset;
}

// A text kept right after the one before it, cut to what its length field
// holds; its length.
std::uint16_t KeepFollowing(FolderStatus& status, std::string_view text) {
    text = text.substr(0, UINT16_MAX);
    Keep(status, text);
    return static_cast<std::uint16_t>(text.size());
}

// Authors repeat from entry to entry: a run of one author keeps one text.
std::uint32_t KeepAuthor(FolderStatus& status, std::string_view author) {
    if (!status.entries.empty() && status.Author(status.entries.back()) == author)
        return status.entries.back().authorOffset;
    return Keep(status, author);
}

// The panel's view of one record: the folder's own entry and anything below
// its entries are not the panel's.
void Collect(const StatusRecord& record, FolderStatus& status) {
    // The listing shows a name svn cannot write readably as the disk has it.
    if (record.pathUnusable) return;
    std::string_view path = record.path;
    if (path.substr(0, 2) == "./") path.remove_prefix(2);
    if (path == ".") {
        status.folderKind = KindOfSvnStatus(record);
        return;
    }
    if (!IsBareName(path) || path.size() > UINT16_MAX) return;
    EntryStatus entry;
    entry.nameOffset = Keep(status, path);
    entry.nameLength = static_cast<std::uint16_t>(path.size());
    entry.lock = LockStateOf(record);
    entry.changelistLength = KeepFollowing(status, record.changelist);
    entry.lockNoteLength = KeepFollowing(status, LockNoteOf(record, entry.lock));
    entry.authorOffset = KeepAuthor(status, record.lastChangedAuthor);
    entry.authorLength = static_cast<std::uint32_t>(record.lastChangedAuthor.size());
    entry.kind = KindOfSvnStatus(record);
    entry.outOfDate = record.outOfDate;
    entry.revision = record.workingRevision;
    entry.changedRevision = record.lastChangedRevision;
    status.entries.push_back(entry);
}

// Adds what one run of svn status reports to status; false when it did not
// answer.
bool RunOnce(const std::string& folder, RepositoryCheck check, const std::vector<std::string>& names,
             FolderStatus& status) {
    const StatusOutcome outcome =
        RunStatus(QueryOf(folder, check, names), [&status](const StatusRecord& record) { Collect(record, status); });
    return outcome.ok();
}

// Sorted by name, in place; of two reports of one name the later stands.
// svn reports a folder's entries in order already, so mostly nothing moves.
void SortAndMerge(FolderStatus& status) {
    auto& entries = status.entries;
    const auto byName = [&status](const EntryStatus& a, const EntryStatus& b) {
        return status.Name(a) < status.Name(b);
    };
    if (!std::is_sorted(entries.begin(), entries.end(), byName))
        std::stable_sort(entries.begin(), entries.end(), byName);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept > 0 && status.Name(entries[kept - 1]) == status.Name(entries[i])) entries[kept - 1] = entries[i];
        else if (kept++ != i) entries[kept - 1] = entries[i];
    }
    entries.resize(kept);
}

// How many names a run is worth starting for: below this, one more svn's
// start costs more than the names it takes from the others.
constexpr std::size_t kNamesPerRun = 512;
// The most runs side by side.
constexpr std::size_t kMostRunsTogether = 8;

// How many runs share the names: svn reads named entries one by one, so the
// work divides among the system's processors.
std::size_t RunsFor(std::size_t names) {
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(names / kNamesPerRun, std::size_t{1}, std::min(processors, kMostRunsTogether));
}

// The names split into runs of about equal size that each fit the argument
// space; none for no names.
std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& names) {
    const std::size_t space = platform::ArgumentSpace();
    const std::size_t runs = RunsFor(names.size());
    const std::size_t share = (names.size() + runs - 1) / runs;
    std::vector<std::vector<std::string>> batches;
    std::size_t used = 0;
    for (const std::string& name : names) {
        // The name, a possible "./" and '@', quotes on Windows, the pointer.
        const std::size_t cost = name.size() + 4 + sizeof(char*);
        if (batches.empty() || used + cost > space || batches.back().size() == share) {
            batches.emplace_back();
            used = 0;
        }
        batches.back().push_back(name);
        used += cost;
    }
    return batches;
}

// The folder's versioned entries, from svn info, which reads the working
// copy's records rather than the folder: it answers where a name svn cannot
// read keeps svn status from the folder. Entries the disk no longer holds
// (deleted, missing) are found only this way there. Only the kind is asked
// for, the quickest of svn info's forms; svn writes one line per entry, the
// kind in ten columns, a blank, and the path, which holds no line end (svn
// refuses control characters in names).
class VersionedNames {
public:
    explicit VersionedNames(const std::string& folder) : command_("info", folder) {
        command_.AddOption("--show-item", "kind");
        command_.AddOption("--depth", "immediates");
        command_.AddPath(".");
    }

    bool Ready() const { return capture_.has_value(); }
    const SvnCommand& Command() const { return command_; }
    quibel::Capture& Capture() { return *capture_; }

    // The names, or nullopt when svn info failed (which is shown).
    std::optional<std::vector<std::string>> Answer(const RunResult& result) {
        if (!result.Succeeded()) {
            ShowResult(result, Capture(), true);
            return std::nullopt;
        }
        return Read();
    }

private:
    std::vector<std::string> Read() const {
        std::vector<std::string> names;
        std::ifstream text(capture_->OutputPath(), std::ios::binary);
        std::string line;
        while (std::getline(text, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            constexpr std::size_t kPathColumn = 11;
            const std::size_t kindEnd = line.find(' ');
            if (kindEnd == std::string::npos) continue;
            const std::string_view path = std::string_view(line).substr(std::max(kPathColumn, kindEnd + 1));
            if (IsBareName(path)) names.emplace_back(path);
        }
        return names;
    }

    SvnCommand command_;
    std::optional<quibel::Capture> capture_ = Capture::Create();
};

// The versioned names the disk does not hold (and the readable names do not
// name), where they reach svn as it writes them.
std::vector<std::string> OnlyVersioned(const std::vector<std::string>& versioned,
                                       const std::vector<std::string>& readable, bool namesReachSvnAsUtf8) {
    std::vector<std::string> sorted = readable;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> names;
    for (const std::string& name : versioned) {
        if (!platform::IsAscii(name) && !namesReachSvnAsUtf8) continue;
        if (!std::binary_search(sorted.begin(), sorted.end(), name)) names.push_back(name);
    }
    return names;
}

// The names of the folder's versioned entries, or nullopt when svn info
// failed (and that was shown).
std::optional<std::vector<std::string>> ReadVersionedNames(const std::string& folder) {
    VersionedNames versioned(folder);
    if (!versioned.Ready()) return std::nullopt;
    return versioned.Answer(versioned.Command().Run(versioned.Capture()));
}

StatusQuery NamedQuery(const std::string& folder, RepositoryCheck check, const std::vector<std::string>& names) {
    return QueryOf(folder, check, names);
}

// The readable names in runs side by side, with svn info beside them; the
// names only svn info found afterwards. Local only: nothing here may need a
// log-in.
bool ReadNamedLocally(const std::string& folder, const std::vector<std::string>& readable, bool namesReachSvnAsUtf8,
                      FolderStatus& status) {
    const std::vector<std::vector<std::string>> batches = Batches(readable);
    std::vector<FolderStatus> parts(batches.size());
    std::vector<std::unique_ptr<StatusRun>> runs;
    for (std::size_t i = 0; i < batches.size(); ++i)
        runs.push_back(
            std::make_unique<StatusRun>(NamedQuery(folder, RepositoryCheck::No, batches[i]),
                                        [&part = parts[i]](const StatusRecord& record) { Collect(record, part); }));
    VersionedNames versioned(folder);
    std::vector<const SvnCommand*> commands;
    std::vector<Capture*> captures;
    std::vector<OutputFollower*> readers;
    for (auto& run : runs) {
        if (!run->Ready()) return false;
        commands.push_back(&run->Command());
        captures.push_back(&run->Capture());
        readers.push_back(&run->Reader());
    }
    if (!versioned.Ready()) return false;
    commands.push_back(&versioned.Command());
    captures.push_back(&versioned.Capture());
    readers.push_back(nullptr);

    const std::vector<RunResult> results = SvnCommand::RunTogether(commands, captures, readers);
    // Only the first fault is shown.
    bool failed = false;
    for (std::size_t i = 0; i < runs.size(); ++i) failed = !runs[i]->Finish(results[i], !failed).ok() || failed;
    if (failed) return false;
    const auto names = versioned.Answer(results.back());
    if (!names) return false;
    for (const FolderStatus& part : parts)
        for (const EntryStatus& entry : part.entries) status.Add(part, entry);
    const std::vector<std::string> more = OnlyVersioned(*names, readable, namesReachSvnAsUtf8);
    return more.empty() || RunOnce(folder, RepositoryCheck::No, more, status);
}

FolderStatus Reserved(ExpectedSize expected) {
    FolderStatus reserved;
    reserved.entries.reserve(expected.entries);
    reserved.texts.reserve(expected.textBytes);
    return reserved;
}

}  // namespace

DatabaseAnswer ReadDatabaseFolderStatus(const std::string& folder, ExpectedSize expected, FolderEntries& entries) {
    DatabaseAnswer answer;
    FolderStatus status = Reserved(expected);
    const DatabaseStatusOutcome outcome =
        ReadDatabaseStatus(folder, entries, [&status](const StatusRecord& record) { Collect(record, status); });
    answer.busy = outcome.kind == DatabaseStatusOutcome::Kind::Busy;
    if (!outcome.ok()) return answer;
    status.answered = true;
    answer.status = std::move(status);
    answer.touchedUnchanged = outcome.touchedUnchanged;
    return answer;
}

bool DatabaseStatusEnabled() { return platform::GetEnvironment("QUIBEL_STATUS_FROM_SVN").value_or("") != "1"; }

ExpectedSize SizeOf(const FolderStatus& status) { return {status.entries.size(), status.texts.size()}; }

struct WholeFolderStatus::State {
    State(const std::string& folder, RepositoryCheck check, ExpectedSize expected)
        : status(Reserved(expected)),
          run(QueryOf(folder, check, {}), [this](const StatusRecord& record) { Collect(record, status); }) {}

    FolderStatus status;
    StatusRun run;
    std::optional<RunResult> result;
};

WholeFolderStatus::WholeFolderStatus(const std::string& folder, RepositoryCheck check, ExpectedSize expected)
    : state_(std::make_unique<State>(folder, check, expected)) {}

WholeFolderStatus::~WholeFolderStatus() = default;

void WholeFolderStatus::Run() { state_->result = state_->run.Run(); }

bool WholeFolderStatus::RanToItsEnd() const { return state_->result && state_->result->Exited(); }

FolderStatus WholeFolderStatus::Finish(bool showFailure) {
    const RunResult result = state_->result.value_or(RunResult::NotStarted({}));
    if (!state_->run.Finish(result, showFailure).ok()) return {};
    FolderStatus status = std::move(state_->status);
    status.answered = true;
    SortAndMerge(status);
    return status;
}

FolderStatus ReadNamedStatus(const std::string& folder, RepositoryCheck check, const std::vector<std::string>& readable,
                             bool namesReachSvnAsUtf8) {
    FolderStatus status;
    status.entries.reserve(readable.size());
    if (check == RepositoryCheck::No) {
        if (!ReadNamedLocally(folder, readable, namesReachSvnAsUtf8, status)) return {};
    } else {
        // The repository may want a log-in: one run after the other, as
        // every other command.
        const auto versioned = ReadVersionedNames(folder);
        if (!versioned) return {};
        std::vector<std::string> names = readable;
        for (std::string& name : OnlyVersioned(*versioned, readable, namesReachSvnAsUtf8))
            names.push_back(std::move(name));
        for (const std::vector<std::string>& batch : Batches(names)) {
            // A run that failed or was broken off ends the listing's status.
            if (!RunOnce(folder, check, batch, status)) return {};
        }
        // svn status -u says nothing of an unversioned entry named alone:
        // those are asked again without the repository, and only what the
        // first runs did not answer is taken from that.
        SortAndMerge(status);
        std::vector<std::string> unanswered;
        for (const std::string& name : readable)
            if (!FindStatus(status, name)) unanswered.push_back(name);
        FolderStatus local;
        for (const std::vector<std::string>& batch : Batches(unanswered))
            if (!RunOnce(folder, RepositoryCheck::No, batch, local)) return {};
        std::vector<const EntryStatus*> added;
        for (const EntryStatus& entry : local.entries)
            if (!FindStatus(status, local.Name(entry))) added.push_back(&entry);
        for (const EntryStatus* entry : added) status.Add(local, *entry);
    }
    status.answered = true;
    SortAndMerge(status);
    return status;
}

void FolderStatus::Add(const FolderStatus& from, const EntryStatus& entry) {
    EntryStatus copy = entry;
    copy.nameOffset = Keep(*this, from.Name(entry));
    KeepFollowing(*this, from.Changelist(entry));
    KeepFollowing(*this, from.LockNote(entry));
    copy.authorOffset = Keep(*this, from.Author(entry));
    entries.push_back(copy);
}

const EntryStatus* FindStatus(const FolderStatus& status, std::string_view name) {
    auto found = std::lower_bound(
        status.entries.begin(), status.entries.end(), name,
        [&status](const EntryStatus& entry, std::string_view key) { return status.Name(entry) < key; });
    return found != status.entries.end() && status.Name(*found) == name ? &*found : nullptr;
}

}  // namespace quibel
