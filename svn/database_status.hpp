// The status of a folder's entries read from the working copy's own database
// (.svn/wc.db at the working copy's root, working-copy format 31) and the
// files themselves: for each entry the record `svn status --xml -v --depth
// immediates --no-ignore` gives of it, without running svn.
//
//   auto outcome = ReadDatabaseStatus(folder, svnReadsName, visit);
//   if (!outcome.ok()) ...  // svn must answer: outcome.reason says why
//
// Wherever the reader cannot decide exactly what svn would say (a work queue
// not yet run, a working-copy lock held, a form or state it does not know, a
// read that fails, a database another process holds), it says so and
// delivers nothing: it never guesses. The database is read in one read
// transaction, held only while its rows are read, and never written.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/folder_scan.hpp"
#include "svn/status_reader.hpp"

namespace quibel {

struct DatabaseStatusOutcome {
    enum class Kind { Complete, Busy, Inexact };
    Kind kind = Kind::Inexact;
    std::string reason;  // why svn must answer
    // Files whose size or time differ from what the database recorded but
    // whose content does not: each costs a comparison on every listing until
    // svn cleanup records them.
    std::size_t touchedUnchanged = 0;

    bool ok() const { return kind == Kind::Complete; }
};

// The folder's entries as the caller reads them (platform::ScanFolderNames,
// then DescribeEntries), sorted by name, without ".svn": the reader takes
// them once it has read the database, so that both go on side by side.
class FolderEntries {
public:
    // Waits until the entries are read and described; nullptr where the
    // folder could not be read.
    virtual const platform::FolderScan* Described() = 0;
    // Whether svn can read the name of entry index as a path: names it
    // cannot are left out (the database never holds them).
    virtual bool SvnReads(std::size_t index) const = 0;

protected:
    ~FolderEntries() = default;
};

// Visits the records of folder's entries (not of the folder itself) in name
// order, their paths the bare names; nothing when the outcome is not
// complete.
DatabaseStatusOutcome ReadDatabaseStatus(const std::string& folder, FolderEntries& entries, const StatusVisitor& visit);

// The root of the working copy folder lies in: the nearest folder, folder
// itself included, that holds svn's administrative folder (svn keeps one, at
// the root); nullopt when none does.
std::optional<std::string> FindWorkingCopyRoot(const std::string& folder);

// The same, with the folder read here.
using NameCheck = std::function<bool(std::string_view)>;
DatabaseStatusOutcome ReadDatabaseStatus(const std::string& folder, const NameCheck& svnReads,
                                         const StatusVisitor& visit);

// The working-copy format the reader knows.
inline constexpr int kWorkingCopyFormat = 31;

}  // namespace quibel
