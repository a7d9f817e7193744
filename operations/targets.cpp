/*
 * Turns the host's panel data into targets named relative to the panel's folder, and reads the
 * folder or URL of the opposite panel. CollectTargets first settles whether anything is really
 * selected, then takes either the cursor item or the selected items. An empty list is a valid
 * result and stands for the whole folder.
 */
#include "operations/targets.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

namespace {

constexpr std::string_view kParentFolder = "..";

bool IsFolder(const far::PluginPanelItem& item) {
    return (item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The item under the cursor, unless it is ".." (the folder itself).
std::optional<Target> CursorItem(const far::PanelInfo& info) {
    // An empty panel ends here too: with ItemsNumber 0 no index passes.
    if (!info.PanelItems || info.CurrentItem < 0 || info.CurrentItem >= info.ItemsNumber) return std::nullopt;
    const far::PluginPanelItem& item = info.PanelItems[info.CurrentItem];
    const std::string name = item.FindData.cFileName;
    if (name.empty() || name == kParentFolder) return std::nullopt;
    return Target{RelativeToFolder(name, info.CurDir), IsFolder(item)};
}

// When nothing is selected the host reports the cursor item as the one
// selected item, without PPIF_SELECTED; a lone ".svn" counts as nothing too.
bool NothingReallySelected(const far::PanelInfo& info) {
    if (info.SelectedItemsNumber <= 0 || !info.SelectedItems) return true;
    // Several selected items are a real selection whatever their flags; only a single one can be
    // the cursor item in disguise.
    if (info.SelectedItemsNumber > 1) return false;
    const far::PluginPanelItem& only = info.SelectedItems[0];
    return only.FindData.cFileName == kAdministrativeFolder || (only.Flags & far::PPIF_SELECTED) == 0;
}

}  // namespace

bool PanelTargets::AnyFolder() const {
    return std::any_of(items.begin(), items.end(), [](const Target& target) { return target.folder; });
}

std::vector<std::string> PanelTargets::Names() const {
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const Target& target : items) names.push_back(target.name);
    return names;
}

std::string PanelTargets::FolderName() const {
    // Trailing separators are dropped first, so that "/home/wc/" gives "wc"; one character is
    // kept, so "/" stays "/".
    std::string_view path = folder;
    while (path.size() > 1 && platform::IsPathSeparator(path.back())) path.remove_suffix(1);
    const std::string_view name = platform::FileNamePart(path);
    return std::string(name.empty() ? path : name);
}

std::string RelativeToFolder(const std::string& name, const std::string& folder) {
    // A name that does not lie inside folder is kept unchanged.
    return std::string(platform::PathInsideFolder(name, folder).value_or(name));
}

PanelTargets CollectTargets(const far::PanelInfo& info) {
    PanelTargets targets;
    targets.folder = info.CurDir;
    if (NothingReallySelected(info)) {
        if (auto cursor = CursorItem(info)) targets.items.push_back(std::move(*cursor));
        return targets;
    }
    for (int i = 0; i < info.SelectedItemsNumber; ++i) {
        const far::PluginPanelItem& item = info.SelectedItems[i];
        targets.items.push_back({RelativeToFolder(item.FindData.cFileName, targets.folder), IsFolder(item)});
    }
    // A target taken from the cursor leaves this true, so callers can tell it from a selection.
    targets.NoSelection = false;
    return targets;
}

std::string OtherPanelFolder(const std::string& folder, OtherPanels panels) {
    far::PanelInfo other{};
    if (!ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETANOTHERPANELINFO, &other)) return {};
    if (other.PanelType != far::PTYPE_FILEPANEL) return {};
    if (other.Plugin && panels == OtherPanels::FilePanelsOnly) return {};
    // The length is bounded by the field, in case the text fills it without a terminating null.
    std::string otherFolder(other.CurDir, strnlen(other.CurDir, sizeof other.CurDir));
    // Must come before the absolute-path test, which is meant for file system folders. File panels
    // fall through to that test even with WithRepositories.
    if (other.Plugin && panels == OtherPanels::WithRepositories)
        return otherFolder.find("://") != std::string::npos ? otherFolder : std::string();
    if (otherFolder.empty() || !platform::IsAbsolutePath(otherFolder)) return {};
    if (platform::PathTextEqual(otherFolder, folder)) return {};
    return otherFolder;
}

std::string RepositoryPanelOpposite(const std::string& folder) {
    std::string url = OtherPanelFolder(folder, OtherPanels::WithRepositories);
    // A file panel opposite yields a plain path here, so only text with "://" is passed on.
    return url.find("://") != std::string::npos ? url : std::string();
}

}  // namespace quibel
