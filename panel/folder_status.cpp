#include "panel/folder_status.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "platform/xml_reader.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"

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

// Appends text to the status's texts; its offset.
std::uint32_t Keep(FolderStatus& status, std::string_view text) {
    const auto offset = static_cast<std::uint32_t>(status.texts.size());
    status.texts.append(text);
    return offset;
}

// The panel's view of one record: the folder's own entry and anything below
// its entries are not the panel's.
void Collect(const StatusRecord& record, FolderStatus& status) {
    std::string_view path = record.path;
    if (path.substr(0, 2) == "./") path.remove_prefix(2);
    if (!IsBareName(path)) return;
    EntryStatus entry;
    entry.nameOffset = Keep(status, path);
    entry.nameLength = static_cast<std::uint32_t>(path.size());
    entry.authorOffset = Keep(status, record.lastChangedAuthor);
    entry.authorLength = static_cast<std::uint32_t>(record.lastChangedAuthor.size());
    entry.kind = KindOfSvnStatus(record);
    entry.outOfDate = record.outOfDate;
    entry.revision = record.workingRevision;
    entry.changedRevision = record.lastChangedRevision;
    status.entries.push_back(entry);
}

// Adds what one run of svn status reports to status; false when it did not
// answer.
bool RunOnce(RepositoryCheck check, const std::vector<std::string>& names, FolderStatus& status) {
    const StatusOutcome outcome =
        RunStatus(QueryOf(check, names), [&status](const StatusRecord& record) { Collect(record, status); });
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

// The names of the folder's versioned entries, from svn info, which reads
// the working copy's records rather than the folder: it answers where a name
// svn cannot read keeps svn status from the folder. Entries the disk no longer
// holds (deleted, missing) are found only this way there.
class VersionedNames final : public platform::XmlEvents {
public:
    void OnStartElement(std::string_view name, std::span<const platform::XmlAttribute> attributes) override {
        if (name != "entry") return;
        for (const platform::XmlAttribute& attribute : attributes)
            if (attribute.name == "path" && IsBareName(attribute.value)) names.emplace_back(attribute.value);
    }
    void OnEndElement(std::string_view) override {}
    void OnText(std::string_view) override {}

    std::vector<std::string> names;
};

std::vector<std::string> ReadVersionedNames() {
    auto capture = TemporaryFile::Create();
    if (!capture) return {};
    SvnCommand command;
    command.AppendText(" info --xml --depth immediates .");
    const RunResult result = command.Run(*capture);
    VersionedNames read;
    if (!result.Succeeded() || !platform::ReadXmlFile(capture->Path(), read)) return {};
    return std::move(read.names);
}

// The names to ask for: those given, and the versioned entries the disk does
// not hold, where they reach svn as it writes them.
std::vector<std::string> WithVersionedNames(std::vector<std::string> names, bool namesReachSvnAsUtf8) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (std::string& versioned : ReadVersionedNames()) {
        const bool ascii = std::all_of(versioned.begin(), versioned.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii && !namesReachSvnAsUtf8) continue;
        if (!std::binary_search(sorted.begin(), sorted.end(), versioned)) names.push_back(std::move(versioned));
    }
    return names;
}

}  // namespace

FolderStatus ReadFolderStatus(RepositoryCheck check, std::size_t expected) {
    FolderStatus status;
    status.entries.reserve(expected);
    status.answered = RunOnce(check, {}, status);
    if (!status.answered) return {};
    SortAndMerge(status);
    return status;
}

FolderStatus ReadNamedStatus(RepositoryCheck check, const std::vector<std::string>& readable,
                             bool namesReachSvnAsUtf8) {
    FolderStatus status;
    const std::vector<std::string> names = WithVersionedNames(readable, namesReachSvnAsUtf8);
    status.entries.reserve(names.size());
    for (const std::vector<std::string>& batch : Batches(names)) {
        // A run that failed or was broken off ends the listing's status.
        if (!batch.empty() && !RunOnce(check, batch, status)) return {};
    }
    status.answered = true;
    SortAndMerge(status);
    return status;
}

void FolderStatus::Add(const FolderStatus& from, const EntryStatus& entry) {
    EntryStatus copy = entry;
    copy.nameOffset = Keep(*this, from.Name(entry));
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
