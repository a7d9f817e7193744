#include "operations/targets.hpp"

#include <algorithm>
#include <string_view>

#include "platform/files.hpp"
#include "platform/path.hpp"

namespace quibel {

namespace {

constexpr std::string_view kAdministrativeFolder = ".svn";

bool IsFolder(const far::PluginPanelItem& item) {
    return (item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string CursorFileName(const far::PanelInfo& info) {
    if (!info.PanelItems || info.CurrentItem < 0 || info.CurrentItem >= info.ItemsNumber) return {};
    const far::PluginPanelItem& item = info.PanelItems[info.CurrentItem];
    return IsFolder(item) ? std::string() : std::string(item.FindData.cFileName);
}

// When nothing is selected the host reports the cursor item as the one
// selected item, without PPIF_SELECTED; a lone ".svn" counts as nothing too.
bool NothingReallySelected(const far::PanelInfo& info) {
    if (info.SelectedItemsNumber <= 0 || !info.SelectedItems) return true;
    if (info.SelectedItemsNumber > 1) return false;
    const far::PluginPanelItem& only = info.SelectedItems[0];
    return only.FindData.cFileName == kAdministrativeFolder || (only.Flags & far::PPIF_SELECTED) == 0;
}

}  // namespace

std::vector<std::string> PanelTargets::Operands() const {
    if (!TargetList.empty()) return TargetList;
    if (!CurrentFileName.empty()) return {CurrentFileName};
    return {};
}

std::string RelativeToFolder(const std::string& name, const std::string& folder) {
    if (folder.empty() || name.size() <= folder.size()) return name;
    if (!platform::PathTextEqual(std::string_view(name).substr(0, folder.size()), folder)) return name;
    // "/work" is not a prefix of "/workshop/a.c": the folder must end at a
    // separator, its own last character or the one that follows it.
    std::size_t cut = 0;
    if (platform::IsPathSeparator(folder.back())) cut = folder.size();
    else if (platform::IsPathSeparator(name[folder.size()])) cut = folder.size() + 1;
    // The folder itself, written with a separator after it, stays a full path.
    if (cut == 0 || cut == name.size()) return name;
    return name.substr(cut);
}

PanelTargets CollectTargets(const far::PanelInfo& info) {
    PanelTargets targets;
    targets.CurrentFileName = CursorFileName(info);
    if (NothingReallySelected(info)) return targets;
    const std::string folder = info.CurDir;
    for (int i = 0; i < info.SelectedItemsNumber; ++i)
        targets.TargetList.push_back(RelativeToFolder(info.SelectedItems[i].FindData.cFileName, folder));
    targets.NoSelection = false;
    return targets;
}

std::vector<std::string> FolderWildcardNames(const std::string& folder) {
    std::vector<std::string> names;
    auto entries = platform::ListFolder(folder);
    if (!entries) return names;
    for (const platform::FolderEntry& entry : entries.value())
        if (!entry.name.empty() && entry.name.front() != '.') names.push_back(entry.name);
    // char_traits<char> orders by unsigned bytes, as a shell in the C locale.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quibel
