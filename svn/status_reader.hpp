// The status of working-copy items, read from `svn status --xml`.
//
//   StatusQuery query;                      // "." by default
//   query.verbose = true;                   // -v: unmodified items too
//   query.depth = StatusDepth::Immediates;  // --depth immediates
//   auto outcome = RunStatus(query, [&](const StatusRecord& record) { ... });
//   if (!outcome.ok()) ...                  // nothing delivered is a whole list
//
// RunStatus runs svn under the running dialog, captures into a temporary file
// and reads that file as a stream: records are handed over one at a time and
// never sit in memory twice. ReadStatusFile reads a capture made elsewhere.
// ReadStatusList collects into one vector, which it returns only when the
// whole document was read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"
#include "svn/run_result.hpp"

namespace quibel {

// svn's states of an item and of its properties, in svn's own order.
enum class ItemStatus {
    None,
    Normal,
    Added,
    Conflicted,
    Deleted,
    External,
    Ignored,
    Incomplete,
    Merged,
    Missing,
    Modified,
    Obstructed,
    Replaced,
    Unversioned,
};

struct ItemStatusName {
    ItemStatus status;
    char letter;               // the letter svn status shows in its first columns
    std::string_view xmlName;  // the value of the item and props attributes
};

// One row per state; the letter of None and Normal is a blank.
inline constexpr ItemStatusName kItemStatusNames[] = {
    {ItemStatus::None, ' ', "none"},         {ItemStatus::Normal, ' ', "normal"},
    {ItemStatus::Added, 'A', "added"},       {ItemStatus::Conflicted, 'C', "conflicted"},
    {ItemStatus::Deleted, 'D', "deleted"},   {ItemStatus::External, 'X', "external"},
    {ItemStatus::Ignored, 'I', "ignored"},   {ItemStatus::Incomplete, '!', "incomplete"},
    {ItemStatus::Merged, 'G', "merged"},     {ItemStatus::Missing, '!', "missing"},
    {ItemStatus::Modified, 'M', "modified"}, {ItemStatus::Obstructed, '~', "obstructed"},
    {ItemStatus::Replaced, 'R', "replaced"}, {ItemStatus::Unversioned, '?', "unversioned"},
};

std::optional<ItemStatus> ItemStatusFromXml(std::string_view name);
char StatusLetter(ItemStatus status);

inline constexpr std::int64_t kNoRevision = -1;

// What a lock on an entry is, from here and (after a repository check) from
// the repository, as svn status shows it in its sixth column.
enum class LockState : std::uint8_t { None, Here, Other, Stolen, Broken };

struct LockStateName {
    LockState state;
    char letter;
};

inline constexpr LockStateName kLockStateNames[] = {
    {LockState::None, ' '},   {LockState::Here, 'K'},   {LockState::Other, 'O'},
    {LockState::Stolen, 'T'}, {LockState::Broken, 'B'},
};

char LockLetter(LockState state);

struct StatusRecord {
    // As svn prints it: relative to svn's current folder, or as the target
    // was given. RunStatus gives it in the user's character set (what the
    // panels and the editor show and svn reads as an operand) unless the
    // query asks for svn's UTF-8.
    std::string path;
    // The path names no file here and is never handed on as a name: the
    // user's character set has no form of it (a name only the repository
    // knows; kept in svn's UTF-8), or svn wrote a control character into it
    // that XML cannot carry (read as platform::kForbiddenCharacterRead).
    bool pathUnusable = false;
    ItemStatus item = ItemStatus::None;
    ItemStatus properties = ItemStatus::None;
    bool treeConflict = false;
    bool workingCopyLocked = false;  // an interrupted operation holds the working copy (svn cleanup)
    bool copied = false;             // added with history
    bool switched = false;
    bool outOfDate = false;  // with askRepository: the repository has a newer item or properties
    std::string lockToken;   // the lock this working copy holds, "" when none
    std::string lockOwner;
    std::string lockComment;
    // Run with askRepository, and the lock the repository holds on the
    // entry ("" token when none).
    bool repositoryChecked = false;
    std::string repositoryLockToken;
    std::string repositoryLockOwner;
    std::string repositoryLockComment;
    std::int64_t workingRevision = kNoRevision;
    std::int64_t lastChangedRevision = kNoRevision;
    std::string lastChangedAuthor;
    std::string changelist;  // "" when in none
};

// K with a token here that the repository holds too (or was not asked
// about), T when the repository holds another, B when it holds none; O for
// the repository's lock on an entry this working copy holds no lock on.
LockState LockStateOf(const StatusRecord& record);

using StatusVisitor = std::function<void(const StatusRecord&)>;

// Reads a capture of `svn status --xml` run on targets. An error when the
// file cannot be read, is not well-formed, is cut off, or holds an entry svn's
// form does not allow or whose path leaves the targets (then the records
// already visited are not the whole status).
platform::Result<void> ReadStatusFile(const std::string& path, const StatusVisitor& visit,
                                      const std::vector<std::string>& targets = {"."});
platform::Result<std::vector<StatusRecord>> ReadStatusList(const std::string& path);

enum class StatusDepth { Default, Empty, Files, Immediates, Infinity };

// svn holds the working copy's database for its whole run instead of taking
// it for each read: far quicker for a run given many targets. Another svn
// that writes to the working copy waits for the run's end.
inline constexpr std::string_view kConfigOption = "--config-option";
inline constexpr std::string_view kHoldDatabaseValue = "config:working-copy:exclusive-locking=true";

struct StatusQuery {
    std::string folder;                     // where svn runs: a full path
    std::vector<std::string> targets{"."};  // path operands, relative to folder
    bool askRepository = false;             // -u
    bool verbose = false;                   // -v
    bool noIgnore = false;                  // --no-ignore
    StatusDepth depth = StatusDepth::Default;
    bool holdDatabase = false;  // kConfigOption kHoldDatabaseValue
    // Show svn's output, or the reader's error, to the user when the run fails.
    bool showFailure = true;
    // Paths as svn writes them (UTF-8), not in the user's character set.
    bool svnPaths = false;
};

struct StatusOutcome {
    enum class Kind { Complete, SvnFailed, Unreadable };
    Kind kind = Kind::Complete;
    RunResult run;       // how svn's run ended
    std::string detail;  // why the output could not be read

    bool ok() const { return kind == Kind::Complete; }
};

// svn status (of "." only: of the folder's other entries by name where the
// folder holds a name svn cannot read, which svn would stop at).
StatusOutcome RunStatus(const StatusQuery& query, const StatusVisitor& visit);

// The folder's entries svn can read, where it holds one it cannot (not valid
// in the children's locale, or holding a control character XML cannot
// carry); nullopt where it holds none.
std::optional<std::vector<std::string>> ReadableEntriesBesideUnreadable(const std::string& folder);

class SvnCommand;
class Capture;
class OutputFollower;

// One status run for a caller that runs it together with other commands
// (SvnCommand::RunTogether): its command, its capture, and the reader that
// follows the capture under the running dialog while svn writes it. visit is
// called on the reader's thread.
class StatusRun {
public:
    StatusRun(const StatusQuery& query, StatusVisitor visit);
    ~StatusRun();
    StatusRun(const StatusRun&) = delete;
    StatusRun& operator=(const StatusRun&) = delete;

    // Whether a capture could be made; without one, Finish says so.
    bool Ready() const;
    const SvnCommand& Command() const;
    quibel::Capture& Capture();
    // For RunTogether's followers.
    OutputFollower& Reader();
    // Runs the command alone into the capture (where there is one).
    RunResult Run();
    // After the run: what went wrong is shown where the query says so and
    // mayShow allows.
    StatusOutcome Finish(const RunResult& run, bool mayShow = true);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quibel
