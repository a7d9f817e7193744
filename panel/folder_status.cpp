#include "panel/folder_status.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "panel/command_output.hpp"
#include "panel/status_document.hpp"
#include "platform/files.hpp"
#include "platform/folder_scan.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

// Every state of every entry, ignored ones too, and nothing below the
// folder's own entries.
constexpr const char* kStatusOfFolder = " status --xml -v --depth immediates --no-ignore";
// The same for entries named one by one: each is reported alone.
constexpr const char* kStatusOfNames = " status --xml -v --depth empty --no-ignore";
constexpr const char* kAgainstRepository = " -u";

struct StatusRun {
    bool answered = false;
    std::vector<EntryStatus> entries;
};

StatusRun RunStatus(const char* form, RepositoryCheck check, const std::vector<std::string>& names) {
    StatusRun run;
    auto capture = TemporaryFile::Create();
    if (!capture) return run;
    SvnCommand command;
    command.AppendText(form);
    if (check == RepositoryCheck::Yes) command.AppendText(kAgainstRepository);
    for (const std::string& name : names) command.AppendPath(name);
    const RunResult result = command.Run(capture->Path());
    if (!result.Succeeded()) {
        ShowCommandOutput(result, 0, capture->Path());
        return run;
    }
    auto text = platform::ReadWholeFile(capture->Path());
    if (!text) return run;
    auto entries = ReadStatusDocument(text.value(), names.empty() ? StatusTargets::Folder : StatusTargets::Named);
    if (!entries) return run;
    run.answered = true;
    run.entries = std::move(*entries);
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
    StatusRun run = RunStatus(kStatusOfFolder, check, {});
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
        StatusRun run = RunStatus(kStatusOfNames, check, batch);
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
