#include "marking/marking.hpp"

#include <cstring>
#include <unordered_set>

#include "platform/path.hpp"
#include "services/host_services.hpp"

namespace quibel {

namespace {

using enum ItemStatus;

// One row per Mark kind: what it selects and what it asks svn. Entries not
// in the repository are taken from the folder itself only: a versioned
// folder holding an unversioned file is not itself unversioned.
struct MarkRule {
    MarkKind kind;
    bool (*matches)(const StatusRecord&);
    // True only for OutOfDate: whether the repository holds something newer cannot be told from
    // the working copy alone.
    bool askRepository;
    StatusDepth depth;
};

constexpr MarkRule kMarkRules[] = {
    {MarkKind::Modified,
     [](const StatusRecord& r) {
         // A change of properties alone is enough. Deleted is not in the list, so a deleted entry
         // is not selected unless its properties are modified.
         return r.item == Modified || r.item == Added || r.item == Replaced || r.properties == Modified;
     },
     false, StatusDepth::Default},
    {MarkKind::Conflicts,
     [](const StatusRecord& r) { return r.item == Conflicted || r.properties == Conflicted || r.treeConflict; }, false,
     StatusDepth::Default},
    {MarkKind::OutOfDate, [](const StatusRecord& r) { return r.outOfDate; }, true, StatusDepth::Default},
    {MarkKind::NotInRepository, [](const StatusRecord& r) { return r.item == Unversioned; }, false,
     StatusDepth::Immediates},
};

const MarkRule& RuleOf(MarkKind kind) {
    for (const MarkRule& rule : kMarkRules)
        if (rule.kind == kind) return rule;
    // Each of the four kinds has a row, so this is reached only by a kind added without one, which
    // would then act as Modified.
    return kMarkRules[0];
}

// "src/lib/a.c" gives "src"; a name without a separator comes back whole. The result is a view
// into name.
std::string_view FirstComponent(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (platform::IsPathSeparator(name[i])) return name.substr(0, i);
    return name;
}

// The item's name in its folder: a plugin's panel may give its items as
// paths, which the host hands back as they were given.
std::string_view ItemName(const far::PluginPanelItem& item, std::string_view folder) {
    const char* name = item.FindData.cFileName;
    const std::string_view given{name, strnlen(name, sizeof item.FindData.cFileName)};
    return platform::PathInsideFolder(given, folder).value_or(given);
}

// The folder the panel shows, for a file panel and a plugin's panel alike.
std::string PanelFolder(const far::PanelInfo& info) { return {info.CurDir, strnlen(info.CurDir, sizeof info.CurDir)}; }

}  // namespace

bool Matches(MarkKind kind, const StatusRecord& record) { return RuleOf(kind).matches(record); }

std::string_view RelativeToTarget(std::string_view path, std::string_view folder) {
    if (folder == ".") return path;
    if (path == folder) return ".";
    return platform::PathInsideFolder(path, folder).value_or(path);
}

bool StatusScan(const std::string& folder, MarkKind kind, std::vector<std::string>& names) {
    const MarkRule& rule = RuleOf(kind);
    StatusQuery query;
    query.folder = folder;
    query.askRepository = rule.askRepository;
    query.depth = rule.depth;
    std::vector<std::string> found;
    // svn runs in the folder and names its entries relative to it.
    const StatusOutcome outcome = RunStatus(query, [&](const StatusRecord& record) {
        // A path that names no file names no item of the panel.
        if (rule.matches(record) && !record.pathUnusable) found.emplace_back(RelativeToTarget(record.path, "."));
    });
    if (!outcome.ok()) return false;
    names = std::move(found);
    return true;
}

void ApplyMarks(const std::vector<std::string>& names, far::PanelInfo& info) {
    std::unordered_set<std::string_view> wanted;
    wanted.reserve(names.size());
    for (const std::string& name : names) wanted.insert(FirstComponent(name));
    const std::string_view folder{info.CurDir, strnlen(info.CurDir, sizeof info.CurDir)};
    for (int i = 0; i < info.ItemsNumber; ++i) {
        far::PluginPanelItem& item = info.PanelItems[i];
        if (wanted.contains(ItemName(item, folder))) item.Flags |= far::PPIF_SELECTED;
        else item.Flags &= ~far::DWORD{far::PPIF_SELECTED};
    }
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_SETSELECTION, &info);
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_REDRAWPANEL, nullptr);
}

void MarkByStatus(MarkKind kind) {
    far::PanelInfo before{};
    if (!ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &before)) return;
    if (before.PanelType != far::PTYPE_FILEPANEL) return;
    const std::string folder = PanelFolder(before);
    std::vector<std::string> names;
    if (!StatusScan(folder, kind, names)) return;
    // The item array of the panel as it is now, not as it was before the run.
    far::PanelInfo info{};
    if (!ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info)) return;
    // The names are relative to the folder scanned, so a plugin panel that now shows a different
    // folder is left as it is.
    if (info.PanelType != far::PTYPE_FILEPANEL || PanelFolder(info) != folder) return;
    ApplyMarks(names, info);
}

}  // namespace quibel
