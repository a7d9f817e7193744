// The commit-message drafts a state folder holds.
#pragma once

#include <string>
#include <vector>

#include "tests/support/svn_fixture.hpp"

namespace quibel::test {

// The names of the drafts in folder, sorted: what a Commit may start from.
inline std::vector<std::string> DraftsIn(const std::string& folder) {
    std::vector<std::string> drafts;
    for (std::string& name : FolderNames(folder))
        if (name.rfind("commit-", 0) == 0) drafts.push_back(std::move(name));
    return drafts;
}

}  // namespace quibel::test
