#include "marking/marking.hpp"

#include <cstring>
#include <unordered_set>

#include "marking/text_lines.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

// svn status prints seven status columns, then a blank, then the path.
constexpr std::size_t kStatusColumns = 7;
constexpr std::size_t kNameStart = 8;
// With -u the column after that blank holds '*' for an item that is out of
// date; a blank, the working revision right-aligned in eight places (wider
// for a longer number, blank for an item the working copy lacks) and three
// blanks come before the path.
constexpr std::size_t kOutOfDateColumn = 8;
constexpr std::size_t kRevisionStart = 10;
constexpr std::size_t kRevisionWidth = 8;
constexpr std::size_t kRevisionGap = 3;

struct ScanRule {
    std::string_view letters;
    bool nonRecursive = false;
    bool parseOnFailure = false;
    bool outOfDate = false;  // asks the repository; matched by its own column
};

ScanRule RuleOf(MarkKind kind) {
    switch (kind) {
        case MarkKind::Modified: return {"MA", false, false, false};
        case MarkKind::Conflicts: return {"C", false, true, false};
        case MarkKind::OutOfDate: return {"", false, false, true};
        case MarkKind::NotInRepository: return {"?", true, false, false};
    }
    return {};
}

std::string_view FirstComponent(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (platform::IsPathSeparator(name[i])) return name.substr(0, i);
    return name;
}

std::string_view ItemName(const far::PluginPanelItem& item) {
    const char* name = item.FindData.cFileName;
    return {name, strnlen(name, sizeof item.FindData.cFileName)};
}

}  // namespace

std::optional<std::string_view> StatusLineName(std::string_view line, std::string_view letters) {
    if (line.size() <= kNameStart) return std::nullopt;
    const std::size_t first = line.find_first_not_of(' ');
    if (first >= kStatusColumns) return std::nullopt;
    if (letters.find(line[first]) == std::string_view::npos) return std::nullopt;
    if (line[first + 1] != ' ') return std::nullopt;
    return line.substr(kNameStart);
}

std::optional<std::string_view> OutOfDateLineName(std::string_view line) {
    if (line.size() <= kRevisionStart) return std::nullopt;
    if (line[kOutOfDateColumn] != '*' || line[kOutOfDateColumn - 1] != ' ' || line[kOutOfDateColumn + 1] != ' ')
        return std::nullopt;
    std::size_t revisionEnd = kRevisionStart + kRevisionWidth;
    const std::size_t first = line.find_first_not_of(' ', kRevisionStart);
    if (first == std::string_view::npos) return std::nullopt;
    if (first < revisionEnd) {
        revisionEnd = line.find(' ', first);
        if (revisionEnd == std::string_view::npos) return std::nullopt;
    }
    const std::size_t nameStart = revisionEnd + kRevisionGap;
    if (line.size() <= nameStart) return std::nullopt;
    return line.substr(nameStart);
}

bool ScanCapture(const std::string& capturePath, MarkKind kind, std::vector<std::string>& names) {
    auto content = platform::ReadWholeFile(capturePath);
    if (!content) return false;
    const ScanRule rule = RuleOf(kind);
    ForEachLine(content.value(), [&](std::string_view line) {
        const auto name = rule.outOfDate ? OutOfDateLineName(line) : StatusLineName(line, rule.letters);
        if (name) names.emplace_back(*name);
    });
    return true;
}

bool StatusScan(const std::string& folder, MarkKind kind, std::vector<std::string>& names) {
    const ScanRule rule = RuleOf(kind);
    SvnCommand command;
    command.AppendText(" ");
    command.AppendText("status");
    if (rule.nonRecursive) {
        command.AppendText(" -");
        command.AppendText("N");
    }
    if (rule.outOfDate) {
        command.AppendText(" -");
        command.AppendText("u");
    }
    command.AppendPath(folder);

    auto capture = TemporaryFile::Create();
    if (!capture) return false;
    const RunResult result = command.Run(capture->Path());
    if (!result.Succeeded()) {
        if (!rule.parseOnFailure) {
            ShowResult(result, capture->Path(), true);
            return false;
        }
        // Without svn's own end there is nothing of its to read.
        if (!result.Exited()) return false;
    }
    names.clear();
    return ScanCapture(capture->Path(), kind, names);
}

bool ModifiedScan(const std::string& folder, std::vector<std::string>& names) {
    return StatusScan(folder, MarkKind::Modified, names);
}

bool ConflictScan(const std::string& folder, std::vector<std::string>& names) {
    return StatusScan(folder, MarkKind::Conflicts, names);
}

bool ApplyMarks(const std::vector<std::string>& names, far::PanelInfo& info) {
    if (info.Plugin != 0) return false;
    std::unordered_set<std::string_view> wanted;
    wanted.reserve(names.size());
    for (const std::string& name : names) wanted.insert(FirstComponent(name));
    for (int i = 0; i < info.ItemsNumber; ++i) {
        far::PluginPanelItem& item = info.PanelItems[i];
        if (wanted.contains(ItemName(item))) item.Flags |= far::PPIF_SELECTED;
        else item.Flags &= ~far::DWORD{far::PPIF_SELECTED};
    }
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_SETSELECTION, &info);
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_REDRAWPANEL, nullptr);
    return true;
}

void MarkByStatus(MarkKind kind) {
    std::vector<std::string> names;
    if (!StatusScan(".", kind, names)) return;
    // The item array of the panel as it is now, not as it was before the run.
    far::PanelInfo info{};
    if (!ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info)) return;
    if (info.PanelType != far::PTYPE_FILEPANEL) return;
    (void)ApplyMarks(names, info);
}

}  // namespace quibel
