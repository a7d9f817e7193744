// What came into the panel's folder and what went from it between two
// listings, and the offer to tell svn: the host's own copy, move, make-folder
// and delete work on the panel's real files, and a copied-in item is
// unversioned until added, a deleted versioned one missing until removed.
#pragma once

#include <string>
#include <vector>

namespace quibel {

struct FolderChanges {
    std::vector<std::string> added;  // new entries svn does not know (unversioned)
    std::vector<std::string> gone;   // versioned entries the disk no longer holds (missing)

    bool Empty() const { return added.empty() && gone.empty(); }
};

// Asks whether to add the new entries and remove the gone ones, and runs svn
// add and svn delete in folder on the names for the answer (svn's output is
// shown only where it failed). True when svn ran: the folder is to be listed
// again.
bool OfferToRecordChanges(const std::string& folder, const FolderChanges& changes);

}  // namespace quibel
