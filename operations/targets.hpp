// What an operation acts on: the selection, else the item under the cursor,
// else the panel's folder as a whole.
#pragma once

#include <string>
#include <vector>

#include "api/host_api.hpp"

namespace quibel {

struct Target {
    std::string name;  // relative to the panel's folder
    bool folder = false;
};

struct PanelTargets {
    // The selection in the host's order, or the one item under the cursor;
    // empty when the cursor is on ".." (or the panel is empty) and nothing is
    // selected: the operation then acts on the folder as a whole.
    std::vector<Target> items;
    bool NoSelection = true;
    // The panel's folder, as the host reports it.
    std::string folder;

    bool WholeFolder() const { return items.empty(); }
    bool AnyFolder() const;
    std::vector<std::string> Names() const;
    // The last name of the panel's folder, or the whole path for a root.
    std::string FolderName() const;
};

PanelTargets CollectTargets(const far::PanelInfo& info);

// A selected item's name relative to the panel's folder: a panel that lists
// full paths gives names that begin with the folder.
std::string RelativeToFolder(const std::string& name, const std::string& folder);

enum class OtherPanels { FilePanelsOnly, WithRealFolders, WithRepositories };
// The other panel's folder when it shows another folder of the file system
// than folder: a file panel's, or with WithRealFolders also a plugin panel's
// that names a folder in full (the working-copy panel), or with
// WithRepositories a repository panel's URL; "" otherwise.
std::string OtherPanelFolder(const std::string& folder, OtherPanels panels);
// The URL of a repository panel opposite, "" when the other panel is none.
std::string RepositoryPanelOpposite(const std::string& folder);

}  // namespace quibel
