// The repository panel's keys: F3 view, F4 edit and commit, F5 copy or
// export, F6 move, F7 make a folder, F8 delete, Shift+F2 another revision,
// Ctrl+R read HEAD again, F2 the panel's menu.
#pragma once

#include <span>

#include "api/host_api.hpp"

namespace quibel {

class RepositoryPanel;

int ProcessRepositoryKey(RepositoryPanel& panel, far::HANDLE handle, int key, unsigned controlState);

// The actions of the panel's menu, in its order.
enum class RepositoryAction {
    History,
    Blame,
    Info,
    Properties,
    Revision,
    Checkout,
    Switch,
    Merge,
    Compare,
    Import,
};

enum class RepositoryOffer {
    Always,
    Item,                 // the cursor on an item
    File,                 // the cursor on a file
    FolderOpposite,       // a file-system folder in the other panel
    WorkingCopyOpposite,  // a working copy in the other panel
};

struct RepositoryMenuRow {
    RepositoryAction action;
    int text;  // its MessageId
    RepositoryOffer offer;
};

std::span<const RepositoryMenuRow> RepositoryMenuRows();

}  // namespace quibel
