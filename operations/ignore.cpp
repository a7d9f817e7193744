#include "operations/ignore.hpp"

#include <algorithm>
#include <map>

#include "operations/svn_run.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/ignore_rules.hpp"
#include "svn/show_result.hpp"

namespace quibel {

namespace {

constexpr std::size_t kTextLength = 1023;
constexpr const char kIgnoreProperty[] = "svn:ignore";
// svn reports a property that is not set with this warning.
constexpr std::string_view kPropertyNotFound = "W200017";

enum class PatternKind { Name, Extension };

// The text after the last dot, without the dot: "archive.tar.gz" gives "gz". An empty result means
// that no extension pattern can be made for the name.
std::string ExtensionOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // ".profile" has no extension, "a." none worth a pattern.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return std::string(name.substr(dot + 1));
}

// Only the name or extension goes through LiteralPattern; the leading "*." stays a real wildcard.
// "a[1].txt" becomes "a[[]1].txt" by name and "*.txt" by extension.
std::string PatternFor(PatternKind kind, std::string_view name) {
    if (kind == PatternKind::Name) return LiteralPattern(name);
    return "*." + LiteralPattern(ExtensionOf(name));
}

bool EveryNameHasExtension(const std::vector<std::string>& names) {
    return std::all_of(names.begin(), names.end(),
                       [](const std::string& name) { return !ExtensionOf(platform::FileNamePart(name)).empty(); });
}

// What the dialog proposes: for Unignore of one name, the pattern that
// actually matches it in its folder's svn:ignore.
struct Proposal {
    bool byExtension = false;
    std::optional<std::string> pattern;  // in place of the name's own
};

std::optional<PatternKind> AskPatternKind(IgnoreChange change, const std::vector<std::string>& names,
                                          const Proposal& proposal) {
    const bool one = names.size() == 1;
    const std::string name(platform::FileNamePart(names.front()));
    const std::string byName =
        one ? FormatMessage(kTextLength, MessageId::PatternName, proposal.pattern.value_or(name).c_str())
            : FormatMessage(kTextLength, MessageId::PatternNames, static_cast<int>(names.size()));
    const bool extensions = EveryNameHasExtension(names);
    const std::string extension = ExtensionOf(name);
    const std::string byExtension =
        one ? FormatMessage(kTextLength, MessageId::PatternExtension, ("*." + extension).c_str())
            : FormatMessage(kTextLength, MessageId::PatternExtensions, static_cast<int>(names.size()));
    const MessageId title = change == IgnoreChange::Add ? MessageId::IgnoreTitle : MessageId::UnignoreTitle;
    enum : int { kBox, kByName, kByExtension, kRule, kOk, kCancel };
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 60, 6, 0, 0, 0, MessageText(title)),
        MakeDialogItem(far::DI_RADIOBUTTON, 5, 2, 0, 0, proposal.byExtension ? 0 : 1, far::DIF_GROUP, 0,
                       byName.c_str()),
        MakeDialogItem(far::DI_RADIOBUTTON, 5, 3, 0, 0, proposal.byExtension ? 1 : 0,
                       extensions ? far::DWORD{0} : far::DWORD{far::DIF_DISABLE}, 0, byExtension.c_str()),
        MakeDialogItem(far::DI_TEXT, 4, 4, 0, 0, 0, far::DIF_SEPARATOR, 0, ""),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    if (ShowDialog(64, 8, items, static_cast<int>(std::size(items))) != kOk) return std::nullopt;
    return extensions && items[kByExtension].Selected ? PatternKind::Extension : PatternKind::Name;
}

// Empty lines are dropped and a last line without a line end still counts: "*.o\n\n*.tmp" gives
// two patterns.
std::vector<std::string> PatternLines(std::string_view value) {
    std::vector<std::string> lines;
    while (!value.empty()) {
        const std::size_t end = value.find('\n');
        std::string line = FirstLine(value);
        if (!line.empty()) lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        value.remove_prefix(end + 1);
    }
    return lines;
}

// svn:ignore of folder as patterns; nullopt when svn could not read it (its
// answer shown).
std::optional<std::vector<std::string>> ReadIgnorePatterns(const std::string& workingFolder,
                                                           const std::string& folder) {
    SvnCommand command("propget", workingFolder);
    command.AddOperand(kIgnoreProperty);
    command.AddPath(folder);
    auto read = RunForOutput(command);
    if (!read) return std::nullopt;
    if (read->code == 0) return PatternLines(read->text);
    if (read->code == 1 && read->errorText.find(kPropertyNotFound) != std::string::npos)
        return std::vector<std::string>{};
    ShowResult(read->code, read->capture, true);
    return std::nullopt;
}

// The whole value goes through a file of the user's own, so no pattern is
// ever read as an option.
bool WriteIgnorePatterns(const std::string& workingFolder, const std::string& folder,
                         const std::vector<std::string>& patterns) {
    if (patterns.empty()) {
        SvnCommand command("propdel", workingFolder);
        command.AddOperand(kIgnoreProperty);
        command.AddPath(folder);
        return RunAndShowResult(command);
    }
    auto valueFile = TemporaryFile::Create();
    if (!valueFile) return false;
    std::string value;
    // svn keeps its own properties with LF line ends on every system.
    for (const std::string& pattern : patterns) value += pattern + "\n";
    auto file = platform::File::OpenTruncated(valueFile->Path());
    if (!file || !file->WriteAll(value) || !file->Close()) return false;
    SvnCommand command("propset", workingFolder);
    command.AddOperand(kIgnoreProperty);
    command.AddOption("--file", SafePathOperand(valueFile->Path(), PegRevisions::Literal));
    command.AddPath(folder);
    return RunAndShowResult(command);
}

void Tell(MessageId id, const std::string& pattern, const std::string& folder) {
    ShowText(far::FMSG_MB_OK, FormatMessage(kTextLength, id, pattern.c_str(), folder.c_str()));
}

// Changes one folder's list; false when the operation should stop.
bool ChangeFolderPatterns(IgnoreChange change, const std::string& workingFolder, const std::string& folder,
                          const std::vector<std::string>& wanted) {
    auto patterns = ReadIgnorePatterns(workingFolder, folder);
    if (!patterns) return false;
    bool changed = false;
    for (const std::string& pattern : wanted) {
        const auto found = std::find(patterns->begin(), patterns->end(), pattern);
        if (change == IgnoreChange::Add && found == patterns->end()) {
            patterns->push_back(pattern);
            changed = true;
        } else if (change == IgnoreChange::Remove && found != patterns->end()) {
            patterns->erase(found);
            changed = true;
        }
    }
    if (changed) return WriteIgnorePatterns(workingFolder, folder, *patterns);
    Tell(change == IgnoreChange::Add ? MessageId::AlreadyIgnored : MessageId::NotIgnored, wanted.front(), folder);
    return true;
}

// The property holds one pattern per line, so a line break inside a name would split it into two
// unrelated patterns.
bool HoldsLineBreak(const std::string& name) { return name.find_first_of("\r\n") != std::string::npos; }

std::string FolderOf(const std::string& name) {
    const std::string_view part = platform::FolderPart(name);
    return part.empty() ? std::string(".") : std::string(part);
}

// For Unignore of one name: its own pattern where the folder holds it, else
// its extension's, else the first pattern there that matches it. nullopt
// when svn:ignore could not be read (svn's answer shown).
std::optional<Proposal> ProposeRemoval(const std::string& workingFolder, const std::string& name) {
    const auto patterns = ReadIgnorePatterns(workingFolder, FolderOf(name));
    if (!patterns) return std::nullopt;
    const std::string_view bare = platform::FileNamePart(name);
    auto holds = [&](const std::string& pattern) {
        return std::find(patterns->begin(), patterns->end(), pattern) != patterns->end();
    };
    if (holds(PatternFor(PatternKind::Name, bare))) return Proposal{};
    if (!ExtensionOf(bare).empty() && holds(PatternFor(PatternKind::Extension, bare))) return Proposal{true, {}};
    for (const std::string& pattern : *patterns)
        if (MatchesGlob(pattern, bare)) return Proposal{false, pattern};
    return Proposal{};
}

}  // namespace

std::string LiteralPattern(std::string_view name) {
    std::string pattern;
    for (char c : name) {
        // svn's matcher reads a backslash as an escape even inside brackets:
        // "[\\]" would never close, so a backslash is escaped by one.
        if (c == '\\') {
            pattern += "\\\\";
        } else if (c == '*' || c == '?' || c == '[') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

bool ChangeIgnore(IgnoreChange change, const std::string& workingFolder, const std::vector<std::string>& names) {
    // The operations table refuses the whole folder before this.
    if (names.empty()) return false;
    if (const auto bad = std::find_if(names.begin(), names.end(), HoldsLineBreak); bad != names.end()) {
        ShowText(far::FMSG_WARNING | far::FMSG_MB_OK, FormatMessage(kTextLength, MessageId::NotAPattern, bad->c_str()));
        return false;
    }
    Proposal proposal;
    if (change == IgnoreChange::Remove && names.size() == 1) {
        auto proposed = ProposeRemoval(workingFolder, names.front());
        if (!proposed) return false;
        proposal = std::move(*proposed);
    }
    const auto kind = AskPatternKind(change, names, proposal);
    if (!kind) return false;
    // Each folder's property is read and written once, its patterns in the
    // order of the names, each once.
    std::map<std::string, std::vector<std::string>> byFolder;
    for (const std::string& name : names) {
        std::vector<std::string>& patterns = byFolder[FolderOf(name)];
        std::string pattern = *kind == PatternKind::Name && proposal.pattern
                                  ? *proposal.pattern
                                  : PatternFor(*kind, platform::FileNamePart(name));
        if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) patterns.push_back(pattern);
    }
    for (const auto& [folder, patterns] : byFolder)
        if (!ChangeFolderPatterns(change, workingFolder, folder, patterns)) return false;
    return true;
}

}  // namespace quibel
