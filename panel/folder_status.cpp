#include "panel/folder_status.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/folder_scan.hpp"
#include "platform/path.hpp"

namespace quibel {

namespace {

// Every state of every entry, ignored ones too, and nothing below the
// folder's own entries; entries named one by one are each reported alone.
StatusQuery QueryOf(RepositoryCheck check, const std::vector<std::string>& names) {
    StatusQuery query;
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

// The panel's view of one record: the folder's own entry and anything below
// its entries are not the panel's.
void Collect(const StatusRecord& record, std::vector<EntryStatus>& entries) {
    std::string_view path = record.path;
    if (path.substr(0, 2) == "./") path.remove_prefix(2);
    if (!IsBareName(path)) return;
    EntryStatus entry;
    entry.name = std::string(path);
    entry.kind = KindOfSvnStatus(record);
    entry.outOfDate = record.outOfDate;
    // An entry added without history has no working revision yet.
    entry.revision = record.workingRevision;
    entry.changedRevision = record.lastChangedRevision;
    entry.author = record.lastChangedAuthor;
    entries.push_back(std::move(entry));
}

struct StatusRun {
    bool answered = false;
    std::vector<EntryStatus> entries;
};

StatusRun RunOnce(RepositoryCheck check, const std::vector<std::string>& names) {
    StatusRun run;
    const StatusOutcome outcome =
        RunStatus(QueryOf(check, names), [&run](const StatusRecord& record) { Collect(record, run.entries); });
    run.answered = outcome.ok();
    if (!run.answered) run.entries.clear();
    return run;
}

void SortAndMerge(std::vector<EntryStatus>& entries) {
    // stable: of two reports of one name the later stands
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EntryStatus& a, const EntryStatus& b) { return a.name < b.name; });
    std::vector<EntryStatus> unique;
    unique.reserve(entries.size());
    for (EntryStatus& entry : entries) {
        if (!unique.empty() && unique.back().name == entry.name) unique.back() = std::move(entry);
        else unique.push_back(std::move(entry));
    }
    entries = std::move(unique);
}

// The names split into runs that each fit the argument space.
std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& names) {
    const std::size_t space = platform::ArgumentSpace();
    std::vector<std::vector<std::string>> batches(1);
    std::size_t used = 0;
    for (const std::string& name : names) {
        // The name, a possible "./" and '@', quotes on Windows, the pointer.
        const std::size_t cost = name.size() + 4 + sizeof(char*);
        if (!batches.back().empty() && used + cost > space) {
            batches.emplace_back();
            used = 0;
        }
        batches.back().push_back(name);
        used += cost;
    }
    return batches;
}

}  // namespace

FolderStatus ReadFolderStatus(RepositoryCheck check) {
    StatusRun run = RunOnce(check, {});
    FolderStatus status;
    status.answered = run.answered;
    status.entries = std::move(run.entries);
    SortAndMerge(status.entries);
    return status;
}

FolderStatus ReadNamedStatus(RepositoryCheck check, const std::vector<std::string>& names) {
    FolderStatus status;
    if (names.empty()) {
        status.answered = true;
        return status;
    }
    for (const std::vector<std::string>& batch : Batches(names)) {
        StatusRun run = RunOnce(check, batch);
        // A run that failed or was broken off ends the listing's status.
        if (!run.answered) {
            status.entries.clear();
            return status;
        }
        std::move(run.entries.begin(), run.entries.end(), std::back_inserter(status.entries));
    }
    status.answered = true;
    SortAndMerge(status.entries);
    return status;
}

const EntryStatus* FindStatus(const FolderStatus& status, std::string_view name) {
    auto found = std::lower_bound(status.entries.begin(), status.entries.end(), name,
                                  [](const EntryStatus& entry, std::string_view key) { return entry.name < key; });
    return found != status.entries.end() && found->name == name ? &*found : nullptr;
}

}  // namespace quibel
