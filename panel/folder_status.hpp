// What svn status says of a folder's entries, in the panel's terms.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/status_kinds.hpp"
#include "svn/database_status.hpp"
#include "svn/status_reader.hpp"

namespace quibel {

// One entry's state; its texts are kept in its FolderStatus, so that a
// folder of 100,000 entries holds no string of its own per entry.
struct EntryStatus {
    std::int64_t revision = kNoRevision;         // the working revision
    std::int64_t changedRevision = kNoRevision;  // the last-changed revision
    std::uint32_t nameOffset = 0;                // the name as svn writes it: UTF-8, the bare name in the folder
    std::uint32_t authorOffset = 0;              // the last-changed revision's author
    std::uint32_t authorLength = 0;
    std::uint16_t nameLength = 0;  // a name of the folder: no system allows one this long
    // The changelist's name and the lock's note follow the name in the texts.
    std::uint16_t changelistLength = 0;
    std::uint16_t lockNoteLength = 0;
    StatusKind kind = StatusKind::Unknown;
    LockState lock = LockState::None;
    bool outOfDate = false;  // the repository holds a newer one (status -u)
};
static_assert(sizeof(EntryStatus) <= 40, "an entry of a 100,000-entry folder stays small");

enum class RepositoryCheck { No, Yes };

struct FolderStatus {
    // svn ran to its end and answered; otherwise what went wrong was shown.
    bool answered = false;
    // Sorted by name, one per name.
    std::vector<EntryStatus> entries;
    std::string texts;  // every entry's name and author, one after the other
    // The folder's own state (its properties changed, say), as svn reported
    // it for "."; Normal when svn did not.
    StatusKind folderKind = StatusKind::Normal;

    std::string_view Name(const EntryStatus& entry) const {
        return {texts.data() + entry.nameOffset, entry.nameLength};
    }
    std::string_view Author(const EntryStatus& entry) const {
        return {texts.data() + entry.authorOffset, entry.authorLength};
    }
    std::string_view Changelist(const EntryStatus& entry) const {
        return {texts.data() + entry.nameOffset + entry.nameLength, entry.changelistLength};
    }
    // Who holds the lock and why, where the lock is not this working copy's.
    std::string_view LockNote(const EntryStatus& entry) const {
        return {texts.data() + entry.nameOffset + entry.nameLength + entry.changelistLength, entry.lockNoteLength};
    }
    // A copy of entry, from another FolderStatus, with its texts.
    void Add(const FolderStatus& from, const EntryStatus& entry);
};

// How large a folder's status is likely to be: the last one of the same
// folder, so that its vector and texts are each made once (grown by
// doubling, they leave their old copies behind in the heap).
struct ExpectedSize {
    std::size_t entries = 0;
    std::size_t textBytes = 0;
};
ExpectedSize SizeOf(const FolderStatus& status);

// svn status of the whole of the current folder, which is the listed one:
// started before the caller knows whether svn can read every name in it,
// and finished once the caller does.
class WholeFolderStatus {
public:
    WholeFolderStatus(const std::string& folder, RepositoryCheck check, ExpectedSize expected);
    ~WholeFolderStatus();
    WholeFolderStatus(const WholeFolderStatus&) = delete;
    WholeFolderStatus& operator=(const WholeFolderStatus&) = delete;

    // Runs svn under the running dialog until it ends.
    void Run();
    // svn ran to its end (whether it succeeded or not): nothing was broken
    // off, nothing failed to start.
    bool RanToItsEnd() const;
    // The status; showFailure: a failure is shown (the caller knows of no
    // name svn cannot read, which would explain it).
    FolderStatus Finish(bool showFailure);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// svn status of the entries named and the versioned ones the disk does not
// hold, in the current folder: side by side where no server is asked, else
// in as many runs as the argument limit needs. namesReachSvnAsUtf8: svn
// reads its arguments as UTF-8, as it writes names.
FolderStatus ReadNamedStatus(const std::string& folder, RepositoryCheck check, const std::vector<std::string>& readable,
                             bool namesReachSvnAsUtf8);

// The status of the folder's entries from the working copy's own database,
// where it says exactly what svn would; status is empty where svn must
// answer, and busy says whether that is because another svn holds the
// database.
struct DatabaseAnswer {
    std::optional<FolderStatus> status;
    bool busy = false;
    std::size_t touchedUnchanged = 0;
};
DatabaseAnswer ReadDatabaseFolderStatus(const std::string& folder, ExpectedSize expected, FolderEntries& entries);

// Whether listings read the working copy's database at all; QUIBEL_STATUS_FROM_SVN=1 sends every listing to svn.
bool DatabaseStatusEnabled();

// The entry named name, or nullptr.
const EntryStatus* FindStatus(const FolderStatus& status, std::string_view name);

}  // namespace quibel
