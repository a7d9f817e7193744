// Copying, moving and deleting the items of a file panel: where they go, the
// work itself, and the questions it asks (the caller answers them: dialogs in
// the host, scripted answers in the tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_tree.hpp"
#include "platform/result.hpp"

namespace quibel::console {

enum class ExistsAnswer { Overwrite, Skip, All, Cancel };
enum class ErrorAnswer { Retry, Skip, SkipAll, Cancel };
enum class FolderAnswer { Delete, Skip, All, Cancel };

struct OperationProgress {
    std::string current;  // the path being worked on
    std::uint64_t filesDone = 0;
    std::uint64_t filesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};

class OperationQuestions {
public:
    virtual ~OperationQuestions() = default;
    // The target of a file or link exists already (existing), source would replace it.
    virtual ExistsAnswer TargetExists(const std::string& target, const platform::NodeStatus& source,
                                      const platform::NodeStatus& existing) = 0;
    // SkipAll: this error and every later one of the operation are skipped.
    virtual ErrorAnswer Failed(const platform::Error& error) = 0;
    // Delete: a folder that holds entries.
    virtual FolderAnswer DeleteFolderWithContents(const std::string& folder) = 0;
    // Called as the work goes on; false stops it.
    virtual bool Continue(const OperationProgress& progress) = 0;
};

struct Transfer {
    std::string source;
    std::string target;
    // The source's status as the plan found it an instant ago (else looked up again).
    std::optional<platform::NodeStatus> planned = std::nullopt;
};

enum class TransferKind { Copy, Move };

// Where the named items of folder go for a destination typed by the user
// (relative to folder): into it when it is a folder, when it ends with '/' or
// when there are several items; otherwise the one item takes that name.
// Refuses an item onto itself and a folder into itself.
platform::Result<std::vector<Transfer>> PlanTransfers(const std::string& folder, const std::vector<std::string>& names,
                                                      const std::string& destination, TransferKind kind);

struct OperationOutcome {
    std::vector<bool> completed;  // per item: done in whole
    int skipped = 0;              // entries left out at any depth, by the user's answer
    bool stopped = false;         // cancelled or stopped by the user
    int CompletedCount() const;
};

// Copies keep permissions and times and copy links as links; a file that fails
// or is stopped leaves nothing under its name (see CopyFileContents), and what
// killed copies left in a target folder goes before the first file goes in.
// Missing folders above a target are made.
OperationOutcome CopyItems(const std::vector<Transfer>& transfers, OperationQuestions& questions);
// Renames within a file system; across file systems copies, then removes what
// was copied in whole.
OperationOutcome MoveItems(const std::vector<Transfer>& transfers, OperationQuestions& questions);
// Removes files, links (never what they point to) and folders with everything
// in them.
OperationOutcome DeleteItems(const std::vector<std::string>& paths, OperationQuestions& questions);

}  // namespace quibel::console
