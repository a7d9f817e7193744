/*
 * Keeps named lists of strings in memory, newest first, and writes them all to one text file after
 * an addition. Load reads the private file and replaces the lists with what Parse finds; Add
 * changes one list and calls Save, which writes what Serialize builds. Escape and Unescape are the
 * two halves of the line format, so a change to one needs the same change in the other. With an
 * empty path Load and Save succeed without touching the disk.
 */
#include "host/history.hpp"

#include <algorithm>

#include "platform/files.hpp"
#include "platform/path.hpp"

namespace quibel::console {

namespace {

// Entries are one line each: '\', a line break and a leading '[' or '#' are escaped.
std::string Escape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (i == 0 && (c == '[' || c == '#')) out += std::string("\\") + c;
        else out += c;
    }
    return out;
}

// Undoes Escape: 'n' and 'r' after a backslash become line breaks, another character stands for
// itself, so "\[" gives "[". A backslash at the very end has nothing to escape and is kept.
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

}  // namespace

std::string DescribeProblem(const platform::PrivateProblem& problem) {
    using platform::PrivateFault;
    switch (problem.fault) {
        case PrivateFault::None: return {};
        case PrivateFault::NoBaseFolder: return "neither XDG_STATE_HOME nor HOME names an absolute folder";
        case PrivateFault::NotAFolder: return problem.path + " is not a folder";
        case PrivateFault::OtherOwner: return problem.path + " is owned by another user";
        case PrivateFault::OthersMayWrite: return problem.path + " may be written by others";
        case PrivateFault::Missing: return problem.path + " is not there";
        case PrivateFault::NotRegular: return problem.path + " is not a regular file";
        case PrivateFault::TooLarge: return problem.path + " is too large";
        case PrivateFault::System: return problem.error.Describe();
    }
    return {};
}

platform::Private<std::string> HistoryStore::DefaultPath() {
    auto folder = platform::PrivateFolder(platform::UserFolder::State);
    if (!folder) return folder;
    return {platform::JoinPath(folder.value, "history"), {}};
}

platform::Result<void> HistoryStore::Load() {
    if (path_.empty()) return {};
    auto text = platform::ReadPrivateFile(path_, kMaxFileBytes);
    // A first run has no file yet, so this must be tested before the general failure below. On
    // such a failure lists_ keeps what it held.
    if (text.problem.fault == platform::PrivateFault::Missing) return {};
    if (!text) return platform::Error{text.problem.error.code, DescribeProblem(text.problem)};
    lists_ = Parse(text.value);
    return {};
}

platform::Result<void> HistoryStore::Save() const {
    if (path_.empty()) return {};
    // The folder has to exist before the file can be written into it.
    if (auto folder = platform::ParentFolder(path_))
        if (auto made = platform::MakeFolders(*folder); !made) return made;
    if (auto written = platform::WritePrivateFile(path_, Serialize()); !written.ok())
        return platform::Error{written.error.code, DescribeProblem(written)};
    return {};
}

const std::vector<std::string>& HistoryStore::Entries(const std::string& list) const {
    static const std::vector<std::string> kNone;
    // find rather than operator[], so that asking for an unknown list does not add an empty one,
    // which Serialize would write out.
    const auto found = lists_.find(list);
    return found == lists_.end() ? kNone : found->second;
}

void HistoryStore::Add(const std::string& list, const std::string& entry) {
    if (entry.empty()) return;
    std::vector<std::string>& entries = lists_[list];
    // Removing the earlier copy first keeps entries unique; the resize below then drops the oldest
    // one, at the back.
    std::erase(entries, entry);
    entries.insert(entries.begin(), entry);
    if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
    // A failed save does not undo the addition: the entry stays in memory and the error waits in
    // lastSaveError_ until a later save succeeds.
    if (auto saved = Save(); !saved) lastSaveError_ = saved.error();
    else lastSaveError_.reset();
}

std::string HistoryStore::Serialize() const {
    std::string text = "# quibel dialog history: [list], then its entries, newest first\n";
    for (const auto& [name, entries] : lists_) {
        text += "[" + Escape(name) + "]\n";
        for (const std::string& entry : entries) text += Escape(entry) + "\n";
    }
    return text;
}

std::map<std::string, std::vector<std::string>> HistoryStore::Parse(std::string_view text) {
    std::map<std::string, std::vector<std::string>> lists;
    std::vector<std::string>* current = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Escape writes a carriage return as two characters, so a raw one here belongs to a CRLF
        // line end, not to the entry.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        // An entry such as "[x]" was written as "\[x]" and so is not taken for a list name.
        if (line[0] == '[' && line.back() == ']') {
            current = &lists[Unescape(line.substr(1, line.size() - 2))];
            continue;
        }
        // Entries ahead of the first list name belong to no list and are dropped.
        if (!current) continue;
        std::string entry = Unescape(line);
        // The file is newest first, so of two equal entries the newer stays, and beyond
        // kMaxEntries the oldest are left out.
        if (std::find(current->begin(), current->end(), entry) == current->end() && current->size() < kMaxEntries)
            current->push_back(std::move(entry));
    }
    return lists;
}

}  // namespace quibel::console
