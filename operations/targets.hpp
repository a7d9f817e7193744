// What an operation takes from the active panel: the selection or the item
// under the cursor.
#pragma once

#include <string>
#include <vector>

#include "api/host_api.hpp"

namespace quibel {

struct PanelTargets {
    // The really selected items, in the host's order, relative to the panel's
    // folder; empty when nothing is really selected.
    std::vector<std::string> TargetList;
    // The item under the cursor when it is not a folder ("" otherwise). It is
    // a target only when nothing is selected.
    std::string CurrentFileName;
    bool NoSelection = true;

    // The operation applies to the current folder as a whole.
    bool WholeFolder() const { return TargetList.empty() && CurrentFileName.empty(); }
    // The names the operation is given, in order: the selection, else the file
    // under the cursor, else none.
    std::vector<std::string> Operands() const;
};

PanelTargets CollectTargets(const far::PanelInfo& info);

// A selected item's name relative to the panel's folder: a panel that lists
// full paths gives names that begin with the folder.
std::string RelativeToFolder(const std::string& name, const std::string& folder);

// The names a shell gives for "*" in folder: the entries that do not begin
// with '.', sorted bytewise. Empty when the folder cannot be listed.
std::vector<std::string> FolderWildcardNames(const std::string& folder);

}  // namespace quibel
