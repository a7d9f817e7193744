// The entries of a repository folder, read from `svn list --xml URL@REV`.
//
//   ListQuery query{folder, url + "@" + revision};
//   std::vector<ListEntry> entries;
//   auto outcome = RunList(query, [&](ListEntry&& entry) { entries.push_back(std::move(entry)); });
//   if (!outcome.ok()) ...   // nothing was delivered; svn's words or the reader's were shown
//
// The capture is read under the running dialog while svn writes it; the
// entries reach the visitor once svn has ended well, in svn's order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.hpp"
#include "platform/result.hpp"
#include "svn/log_reader.hpp"
#include "svn/run_result.hpp"

namespace quibel {

struct ListEntry {
    std::string name;  // as svn writes it: decoded, relative to the listed folder
    NodeKind kind = NodeKind::Unknown;
    std::uint64_t size = 0;               // files only
    std::int64_t revision = kNoRevision;  // the last change
    std::string author;                   // "" when the revision has none
    platform::FileTime date = 0;          // 0 when the revision has none
    std::string lockOwner;                // "" when not locked
};

using ListVisitor = std::function<void(ListEntry&& entry)>;

// An error when the file cannot be read, is not well-formed, is cut off, or
// holds what svn's list form does not allow.
platform::Result<void> ReadListFile(const std::string& path, const ListVisitor& visit);

struct ListQuery {
    std::string folder;  // where svn runs
    std::string target;  // a URL with its peg revision, as svn is given it
    bool showFailure = true;
};

struct ListOutcome {
    enum class Kind { Complete, SvnFailed, Unreadable };
    Kind kind = Kind::Complete;
    RunResult run;
    std::string detail;

    bool ok() const { return kind == Kind::Complete; }
};

ListOutcome RunList(const ListQuery& query, const ListVisitor& visit);

}  // namespace quibel
