// The repository panel as a host drives it, on a repository with trunk,
// branches and tags, several revisions and names with blanks, '@', '#', '%'
// and non-ASCII letters.
#pragma once

#include <string>
#include <vector>

#include "tests/history/history_fixture.hpp"

namespace quibel::test {

// The names in trunk at HEAD (r4), folders first.
inline const std::vector<std::string> kTrunkNames = {"docs",      "a b.txt",  "at@sign.txt",          "hash#.txt",
                                                     "later.txt", "pct%.txt", "\xc3\xbcn\xc3\xaf.txt"};

class RepositoryTest : public HistoryTest {
protected:
    // r1 trunk (the files), branches, tags; r2 changes "a b.txt" and adds
    // docs/readme.txt; r3 copies trunk to branches/b1; r4 adds later.txt.
    void MakeFixture();
    // "svn:TEXT" typed with the active file panel on folder.
    far::HANDLE Open(const std::string& text, const std::string& folder);
    // svn log -v of the repository's newest revision.
    std::string NewestLog();

    std::string work;  // a working copy of trunk
};

}  // namespace quibel::test
