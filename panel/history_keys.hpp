// The history panel's own keys: paging at the end of the list, F3 and
// Shift+F3 on revisions and paths, F5 to copy a file as it was, F2 for the
// panel's menu of actions, Alt+F7 to find in the history.
#pragma once

#include <span>

#include "api/host_api.hpp"

namespace quibel {

class HistoryPanel;

// 1 when the key was handled, 0 to leave it to the host (also after a page
// was read, so that the host's cursor moves on into it).
int ProcessHistoryKey(HistoryPanel& panel, far::HANDLE handle, int key, unsigned controlState);

// The actions of the panel's menu, in its order.
enum class HistoryAction {
    ViewDiff,
    ViewFile,
    Blame,
    CopyFile,
    Update,
    Merge,
    MergeSelected,
    RevertChange,
    EditMessage,
    RevisionProperties,
    Find,
    StopOnCopy,
    MergeHistory,
};

enum class HistoryOffer {
    Always,
    Revision,        // the cursor on a revision
    FileAt,          // a file as it was at the revision: a changed file, or the target when it is one
    ChangedFile,     // a changed path that is a file and still there after the revision
    WorkingCopy,     // the cursor on a revision, and a working copy to change
    SelectedInCopy,  // several revisions selected, and a working copy to change
};

struct HistoryMenuRow {
    HistoryAction action;
    int text;  // its MessageId
    HistoryOffer offer;
    bool changesWorkingCopy;
};

std::span<const HistoryMenuRow> HistoryMenuRows();

}  // namespace quibel
