// The history of a path or a URL, read from `svn log --xml -v`.
//
//   LogQuery query;                 // target, range, limit, choices
//   query.target = url;
//   auto outcome = RunLog(query, [&](LogEntry&& entry) { ... });
//   if (!outcome.ok()) ...          // the entries delivered are not the whole answer
//
// The capture is read as svn writes it; entries reach the visitor one at a
// time, newest first, a merged revision (-g) right after the revision that
// merged it, with its depth.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"
#include "platform/result.hpp"
#include "svn/run_result.hpp"
#include "svn/status_reader.hpp"

namespace quibel {

enum class PathAction { Added, Modified, Deleted, Replaced };

struct PathActionName {
    PathAction action;
    char letter;  // svn's letter, also its value of the action attribute
};

inline constexpr PathActionName kPathActionNames[] = {
    {PathAction::Added, 'A'},
    {PathAction::Modified, 'M'},
    {PathAction::Deleted, 'D'},
    {PathAction::Replaced, 'R'},
};

char ActionLetter(PathAction action);

// svn writes "" where the repository did not record the kind.
enum class NodeKind { Unknown, File, Folder };

struct NodeKindName {
    NodeKind kind;
    std::string_view xmlName;
};

inline constexpr NodeKindName kNodeKindNames[] = {
    {NodeKind::Unknown, ""},
    {NodeKind::File, "file"},
    {NodeKind::Folder, "dir"},
};

struct ChangedPath {
    std::string path;  // from the repository's root, "/trunk/a.txt"
    PathAction action = PathAction::Modified;
    NodeKind kind = NodeKind::Unknown;
    std::string copyFromPath;  // "" when not copied
    std::int64_t copyFromRevision = kNoRevision;
};

struct LogEntry {
    std::int64_t revision = kNoRevision;
    std::string author;              // "" when the revision has none
    platform::FileTime date = 0;     // 0 when the revision has none
    std::string message;             // "" for none and for an empty one
    std::vector<ChangedPath> paths;  // with -v
    int depth = 0;                   // 0, or how deep a merged revision (-g) sits
};

using LogVisitor = std::function<void(LogEntry&& entry)>;

// An error when the file cannot be read, is not well-formed, is cut off, or
// holds what svn's log form does not allow.
platform::Result<void> ReadLogFile(const std::string& path, const LogVisitor& visit);

// svn's timestamp ("2027-01-02T19:36:23.048151Z") as a file time; nullopt
// for any other text.
std::optional<platform::FileTime> TimeFromSvnDate(std::string_view text);

struct LogQuery {
    std::string folder;                        // where svn runs
    std::string target;                        // a path or a URL, with a peg revision if any
    std::int64_t startRevision = kNoRevision;  // -r START:1; svn's default range without it
    std::int64_t onlyRevision = kNoRevision;   // -r REV (with limit 1), instead of a range
    int limit = 100;                           // -l; 0 for none
    bool stopOnCopy = false;                   // --stop-on-copy
    bool mergeHistory = false;                 // -g
    std::string search;                        // --search, "" for none
};

struct LogOutcome {
    enum class Kind { Complete, SvnFailed, Unreadable };
    Kind kind = Kind::Complete;
    RunResult run;
    std::string detail;

    bool ok() const { return kind == Kind::Complete; }
};

// Runs svn log under the running dialog (log-in and certificate dialogs as
// every run) and reads its answer while it comes. Shows svn's words when it
// fails, and the reader's when the answer cannot be read; a break has been
// shown by the run.
LogOutcome RunLog(const LogQuery& query, const LogVisitor& visit);

// Where a target lives in its repository, from `svn info --xml`.
struct RepositoryPlace {
    std::string url;   // the target's URL
    std::string root;  // the repository's root URL
    NodeKind kind = NodeKind::Unknown;
};

// nullopt when svn info failed (its words have been shown) or its answer
// could not be read (said too).
std::optional<RepositoryPlace> FindRepositoryPlace(const std::string& target, const std::string& folder);

// A repository path ("/trunk/a b.txt") as a URL under root, each byte that a
// URL cannot hold as it is written as %XX.
std::string UrlOfRepositoryPath(const std::string& root, std::string_view path);

}  // namespace quibel
