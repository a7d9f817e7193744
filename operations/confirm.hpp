// The OK/Cancel box before resolved, log, stat, remove and commit.
#pragma once

#include <string>
#include <vector>

namespace quibel {

// Operations are identified by their index in the operations menu.
enum Operation : int {
    kUpdate = 0,
    kCommit = 1,
    kResolved = 2,
    kCheckout = 3,
    kExport = 4,
    kLog = 5,
    kStat = 6,
    kDifferences = 7,
    kBlame = 8,
    kAdd = 10,
    kRemove = 11,
    kBrowse = 12,
    kMarkMenu = 13,
};

// 0 when the user confirmed; any other value means no.
int ConfirmOperation(int operation, const std::vector<std::string>& targets);

}  // namespace quibel
