/*
 * Plans and carries out copying, moving and deleting of lists of file system entries, asking an
 * OperationQuestions object about conflicts and errors. PlanTransfers pairs sources with targets
 * and refuses an entry put onto or into itself; CopyItems and MoveItems make no such check and
 * rely on it. Copy and delete scan whole trees first so that the totals are known, while move
 * renames item by item and reads deeper only to merge folders or to cross file systems. One Work
 * per operation carries progress, standing answers and the stop flag. A false result travels
 * upwards, so a source folder stays when something in it was left behind.
 */
#include "host/file_operations.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "platform/files.hpp"
#include "platform/path.hpp"

namespace quibel::console {

using platform::EntryKind;
using platform::Existing;
using platform::NodeStatus;

int OperationOutcome::CompletedCount() const {
    return static_cast<int>(std::count(completed.begin(), completed.end(), true));
}

namespace {

// An entry with what was below it when it was read, and its totals.
struct ScannedNode {
    std::string name;
    NodeStatus status;
    std::vector<ScannedNode> children;
    // Set when the folder could not be listed; children is then empty and both totals are 0. The
    // scan itself asks nothing: the user hears of the error when the operation reaches this
    // folder.
    std::optional<platform::Error> listError;
    std::uint64_t files = 0;  // everything but folders, at and below
    // Sizes of plain files only; links and other entries add nothing.
    std::uint64_t bytes = 0;
};

// Fills a folder node from the disk, depth first, so that a child's totals are final before they
// are added here. A folder holding files of 10 and 20 bytes and an empty subfolder ends with files
// 2 and bytes 30. Everything is reset first because the same node is read again after a failed
// listing or a failed removal.
void ScanChildren(const std::string& path, ScannedNode& node, platform::ListDetail detail) {
    node.children.clear();
    node.listError.reset();
    node.files = 0;
    node.bytes = 0;
    auto listed = platform::ListNodes(path, detail);
    if (!listed) {
        node.listError = listed.error();
        return;
    }
    node.children.reserve(listed->size());
    for (platform::Node& entry : listed.value()) {
        // The name is moved out of the listing here, so from now on only child.name may be used;
        // the status is copied.
        ScannedNode child{std::move(entry.name), entry.status, {}, std::nullopt, 0, 0};
        if (child.status.kind == EntryKind::Folder) ScanChildren(platform::JoinPath(path, child.name), child, detail);
        else child.files = 1, child.bytes = child.status.kind == EntryKind::File ? child.status.size : 0;
        node.files += child.files;
        node.bytes += child.bytes;
        node.children.push_back(std::move(child));
    }
}

// Builds the root node from a status the caller already has. A root that is not a folder counts as
// one file, just as it would inside a folder.
ScannedNode Scan(const std::string& path, const NodeStatus& status, platform::ListDetail detail) {
    ScannedNode node{std::string(platform::FileNamePart(path)), status, {}, std::nullopt, 0, 0};
    if (status.kind == EntryKind::Folder) ScanChildren(path, node, detail);
    else node.files = 1, node.bytes = status.kind == EntryKind::File ? status.size : 0;
    return node;
}

// The state one operation shares across its items: the progress, the
// answers that hold for the rest of it, and whether the user stopped it.
class Work {
public:
    // The questions object is kept by reference and must outlive the operation.
    explicit Work(OperationQuestions& questions) : questions_(questions) {}

    bool Stopped() const { return stopped_; }
    int Skipped() const { return skipped_; }

    // Totals may grow while the work runs: folders that are read late or read again add what they
    // turned out to hold.
    void AddTotals(std::uint64_t files, std::uint64_t bytes) {
        progress_.filesTotal += files;
        progress_.bytesTotal += bytes;
    }
    void CountDone(std::uint64_t files, std::uint64_t bytes) {
        progress_.filesDone += files;
        progress_.bytesDone += bytes;
    }
    // Reports where the work is; false once the user stopped it.
    bool Report(const std::string& current) {
        // Once stopped, Continue is not called again, so a user who has cancelled is not asked a
        // second time while the recursion unwinds.
        if (stopped_) return false;
        progress_.current = current;
        if (!questions_.Continue(progress_)) stopped_ = true;
        return !stopped_;
    }
    // Takes the bytes added since the last call, not a running sum. The result goes back to the
    // running file copy, where false ends it.
    bool ReportBytes(std::uint64_t bytes) {
        progress_.bytesDone += bytes;
        return Report(progress_.current);
    }
    std::uint64_t BytesDone() const { return progress_.bytesDone; }
    // Takes back the bytes of an unfinished attempt. With 100 bytes done before a file and a
    // failure 40 bytes into it, the count returns from 140 to 100, so that a retry does not count
    // those 40 twice.
    void RewindBytes(std::uint64_t to) { progress_.bytesDone = to; }

    // The user's answer to an error: true to try again. After "skip all" the
    // errors of the rest of the operation are skipped without a question.
    bool RetryAfter(const platform::Error& error) {
        if (stopped_) return false;
        if (skipAllErrors_) {
            ++skipped_;
            return false;
        }
        switch (questions_.Failed(error)) {
            case ErrorAnswer::Retry: return true;
            // Counts the present error as skipped too, by falling into Skip; later ones are
            // counted by the test above.
            case ErrorAnswer::SkipAll: skipAllErrors_ = true; [[fallthrough]];
            case ErrorAnswer::Skip: ++skipped_; return false;
            case ErrorAnswer::Cancel: stopped_ = true; return false;
        }
        return false;
    }
    // Runs an action until it succeeds; false when the user skipped or cancelled it.
    template <class Action>
    bool Attempt(Action action) {
        // After a stop the action is not run even once. A step that must still happen then has to
        // be called directly, as CopyFolder does for the permissions. The action may run many
        // times, so it has to be repeatable, and its result must offer a truth test and error().
        while (!stopped_) {
            auto result = action();
            if (result) return true;
            if (!RetryAfter(result.error())) return false;
        }
        return false;
    }

    // Whether an existing target is replaced.
    bool MayReplace(const std::string& target, const NodeStatus& source, const NodeStatus& existing) {
        // A refusal is already counted as skipped in here, so callers only give up on the entry
        // and do not count it again. The All answer holds for the rest of the operation, across
        // its items.
        if (replaceAll_) return true;
        switch (questions_.TargetExists(target, source, existing)) {
            case ExistsAnswer::Overwrite: return true;
            case ExistsAnswer::All: replaceAll_ = true; return true;
            case ExistsAnswer::Skip: ++skipped_; return false;
            case ExistsAnswer::Cancel: stopped_ = true; return false;
        }
        return false;
    }
    // Whether a folder with entries is deleted with them.
    bool MayDeleteWithContents(const std::string& folder) {
        if (deleteAll_) return true;
        switch (questions_.DeleteFolderWithContents(folder)) {
            case FolderAnswer::Delete: return true;
            case FolderAnswer::All: deleteAll_ = true; return true;
            case FolderAnswer::Skip: ++skipped_; return false;
            case FolderAnswer::Cancel: stopped_ = true; return false;
        }
        return false;
    }

    // Counts the whole entry as done although nothing was copied, so that the progress can still
    // reach its total.
    void Skip(const ScannedNode& node) { CountDone(node.files, node.bytes); }

private:
    OperationQuestions& questions_;
    OperationProgress progress_;
    bool replaceAll_ = false;
    bool deleteAll_ = false;
    bool skipAllErrors_ = false;
    bool stopped_ = false;
    // Counts skip answers, not files: a folder of 50 files skipped with one answer adds 1.
    int skipped_ = 0;
};

// An entry looked up, the user asked on errors: ok false when they skipped or
// cancelled; status empty when nothing has the name.
struct Lookup {
    bool ok = false;
    std::optional<NodeStatus> status;
};

// A name that nothing has is a success with an empty status, so the user is not troubled over a
// free target name.
Lookup LookUp(Work& work, const std::string& path) {
    Lookup lookup;
    lookup.ok = work.Attempt([&]() -> platform::Result<void> {
        auto found = platform::FindNode(path);
        if (!found) return found.error();
        lookup.status = found.value();
        return {};
    });
    return lookup;
}

bool MakeParentFolder(Work& work, const std::string& target) {
    std::string parent(platform::FolderPart(target));
    // An empty parent means a bare name in the current folder, so there is nothing to make.
    // Otherwise all missing levels are made in one call, and false means the user gave up on this
    // item.
    if (parent.empty() || platform::IsDirectory(parent)) return true;
    return work.Attempt([&] { return platform::MakeFolders(parent); });
}

// Copies one scanned entry; with removeSource, removes each source entry once
// its copy is complete (a move across file systems).
class Copier {
public:
    // The Work is shared with the caller, while the record of cleaned folders belongs to this
    // Copier alone.
    Copier(Work& work, bool removeSource) : work_(work), removeSource_(removeSource) {}

    // True when the entry was copied in whole.
    bool Copy(const std::string& from, const std::string& to, ScannedNode& node, bool replaceApproved = false) {
        if (!work_.Report(from)) return false;
        switch (node.status.kind) {
            case EntryKind::Folder: return CopyFolder(from, to, node);
            case EntryKind::File:
            case EntryKind::Link: return CopyLeaf(from, to, node, replaceApproved);
            case EntryKind::Other:
            case EntryKind::Absent:
            case EntryKind::Unknown: break;
        }
        // This action fails each time, so Retry only brings the question back; the loop ends with
        // a skip or a cancel.
        work_.Attempt([&]() -> platform::Result<void> {
            return platform::UnsupportedEntry("copy " + from + ": neither a file, a folder nor a link");
        });
        work_.Skip(node);
        return false;
    }

private:
    // Copies a file or link in a loop that ends in success, a stop or a skip. When the name is
    // free, one attempt is enough. When it is taken, the attempt fails with an already-exists
    // error, the next round looks up what is there and asks, and the copy runs again with
    // Existing::Replace.
    bool CopyLeaf(const std::string& from, const std::string& to, ScannedNode& node, bool replaceApproved) {
        CleanUpFolderOf(to);
        const std::uint64_t bytesBefore = work_.BytesDone();
        // The first attempt goes straight at the name, which it takes only
        // when free: the look at what is there comes when it is not.
        bool look = false;
        while (!work_.Stopped()) {
            const Lookup target = look ? LookUp(work_, to) : Lookup{true, std::nullopt};
            look = true;
            if (!target.ok) break;
            Existing existing = Existing::Keep;
            if (target.status) {
                // A folder is not replaced by a file, whatever was answered before. Retry gives
                // the user time to move it away, and the next round looks again.
                if (target.status->kind == EntryKind::Folder) {
                    if (work_.RetryAfter(platform::FolderInTheWay("copy to " + to))) continue;
                    break;
                }
                // An approval given to Mover before it found out that the target is on another
                // file system counts here, so the same question is not put twice.
                if (!replaceApproved && !work_.MayReplace(to, node.status, *target.status)) break;
                existing = Existing::Replace;
            }
            work_.RewindBytes(bytesBefore);
            platform::Result<bool> copied = CopyLeafOnce(from, to, node, existing);
            if (copied && !copied.value()) return false;  // stopped
            if (copied) {
                // Only the file is counted: its bytes were reported while they were copied.
                work_.CountDone(1, 0);
                // The source goes only after its copy is complete. If it cannot be removed, the
                // result is false although the copy exists, which keeps the folder above it from
                // being removed.
                return !removeSource_ || work_.Attempt([&] { return platform::RemoveNode(from, node.status.kind); });
            }
            // The name is taken (or was while the file was copied): look at what has it.
            if (existing == Existing::Keep && platform::IsAlreadyExistsError(copied.error())) continue;
            if (!work_.RetryAfter(copied.error())) break;
        }
        // First drop the partial bytes, then count the entry in full; the other way round, the
        // rewind would take the skipped bytes away again.
        work_.RewindBytes(bytesBefore);
        work_.Skip(node);
        return false;
    }

    // True means a complete copy and false that a progress report asked for a stop; failures come
    // as errors. A link has no bytes to report, so it cannot be stopped midway.
    platform::Result<bool> CopyLeafOnce(const std::string& from, const std::string& to, const ScannedNode& node,
                                        Existing existing) {
        if (node.status.kind == EntryKind::Link) {
            if (auto made = platform::CopyLink(from, to, node.status, existing); !made) return made.error();
            return true;
        }
        return platform::CopyFileContents(from, to, node.status, existing,
                                          [&](std::uint64_t bytes) { return work_.ReportBytes(bytes); });
    }

    // Makes the target folder or merges into one that exists, then copies the children, sets the
    // permissions and, for a move, removes the source folder.
    bool CopyFolder(const std::string& from, const std::string& to, ScannedNode& node) {
        // True only when this call made the folder. A folder that was there before keeps its own
        // permissions.
        bool made = false;
        while (true) {
            const Lookup target = LookUp(work_, to);
            bool ready = target.ok;
            if (ready && target.status && target.status->kind != EntryKind::Folder) {
                if (work_.RetryAfter(platform::NonFolderInTheWay("copy to " + to))) continue;
                ready = false;
            }
            if (ready && !target.status) {
                // The folder starts out open to its owner only and gets the status of the source
                // once it is filled.
                made = work_.Attempt([&] { return platform::MakeOwnerOnlyFolder(to); });
                ready = made;
                // Nothing stale can be in a folder made just now.
                if (made) cleanedFolders_.insert(platform::JoinPath(to, ""));
            }
            if (!ready) {
                work_.Skip(node);
                return false;
            }
            break;
        }
        while (node.listError) {
            const platform::Error error = *node.listError;
            if (!work_.RetryAfter(error)) {
                work_.Skip(node);
                if (made) (void)platform::ApplyFolderStatus(to, node.status);
                return false;
            }
            // The failed listing left this node's totals at 0, so adding the new ones in full
            // counts nothing twice.
            ScanChildren(from, node, platform::ListDetail::Full);
            work_.AddTotals(node.files, node.bytes);
        }
        bool whole = true;
        for (ScannedNode& child : node.children) {
            if (work_.Stopped()) {
                whole = false;
                break;
            }
            // Copy stands left of the && so that it still runs after a sibling has failed;
            // swapped, the first failure would silently drop the remaining children.
            whole = Copy(platform::JoinPath(from, child.name), platform::JoinPath(to, child.name), child) && whole;
        }
        // Permissions last: a read-only folder is filled first.
        if (made) {
            // Attempt does nothing after a stop, so the permissions are applied directly here;
            // otherwise the half-filled folder would stay owner-only.
            if (work_.Stopped()) (void)platform::ApplyFolderStatus(to, node.status);
            else whole = work_.Attempt([&] { return platform::ApplyFolderStatus(to, node.status); }) && whole;
        }
        // With anything below skipped, the source folder still holds it and must stay.
        if (!whole || work_.Stopped()) return false;
        return !removeSource_ || work_.Attempt([&] { return platform::RemoveNode(from, EntryKind::Folder); });
    }

    // A copy killed in this folder before may have left its temporary file:
    // looked for once per folder, before the first file goes in.
    void CleanUpFolderOf(const std::string& to) {
        const std::string_view folder = platform::FolderPart(to);
        // Entries of one folder come mostly in a row, so comparing with the last folder spares the
        // set a lookup for each of them.
        if (folder == lastFolder_) return;
        lastFolder_ = folder;
        if (cleanedFolders_.insert(lastFolder_).second)
            platform::RemoveStaleCopies(lastFolder_.empty() ? std::string(".") : lastFolder_);
    }

    Work& work_;
    bool removeSource_;
    std::unordered_set<std::string> cleanedFolders_;
    std::string lastFolder_;
};

// Moves by renaming, where a whole folder counts as one item. It goes deeper in two cases: both
// sides are folders, which are merged, or the rename would cross file systems, which becomes a
// copy that removes its source.
class Mover {
public:
    explicit Mover(Work& work) : work_(work) {}

    bool Move(const std::string& from, const std::string& to, const NodeStatus& source) {
        if (!work_.Report(from)) return false;
        while (!work_.Stopped()) {
            // Unlike a file copy, a move looks at the target first, because two folders have to be
            // merged and not renamed. The loop comes back here when the name is taken in the
            // meantime or the user wants a retry.
            const Lookup target = LookUp(work_, to);
            if (!target.ok) return false;
            Existing existing = Existing::Keep;
            if (target.status) {
                if (target.status->kind == EntryKind::Folder && source.kind == EntryKind::Folder)
                    return MergeFolder(from, to);
                // Exactly one side is a folder here, and neither can take the place of the other.
                if (target.status->kind == EntryKind::Folder || source.kind == EntryKind::Folder) {
                    const platform::Error error = target.status->kind == EntryKind::Folder
                                                      ? platform::FolderInTheWay("move to " + to)
                                                      : platform::NonFolderInTheWay("move the folder " + from);
                    if (work_.RetryAfter(error)) continue;
                    return false;
                }
                if (!work_.MayReplace(to, source, *target.status)) return false;
                existing = Existing::Replace;
            }
            auto moved = platform::MoveNode(from, to, existing);
            if (moved) {
                work_.CountDone(1, 0);
                return true;
            }
            if (existing == Existing::Keep && platform::IsAlreadyExistsError(moved.error())) continue;
            // Tested before the user is asked, since a retry of the rename could not help. The
            // answer about replacing goes along.
            if (platform::IsCrossDeviceError(moved.error())) return CopyAcross(from, to, source, existing);
            if (!work_.RetryAfter(moved.error())) return false;
        }
        return false;
    }

private:
    bool MergeFolder(const std::string& from, const std::string& to) {
        std::vector<platform::Node> entries;
        const bool listed = work_.Attempt([&]() -> platform::Result<void> {
            auto read = platform::ListNodes(from, platform::ListDetail::Full);
            if (!read) return read.error();
            entries = std::move(read.value());
            return {};
        });
        if (!listed) return false;
        // The folder itself is already in the totals. With 3 entries the total grows from 1 to 4:
        // three are counted as they move and the last when the emptied folder is removed.
        work_.AddTotals(entries.size(), 0);
        bool whole = true;
        for (const platform::Node& entry : entries) {
            if (work_.Stopped()) return false;
            // Each entry goes through the full Move, so subfolders merge in turn and an entry on
            // another file system is copied across. Move is called before whole is tested, so one
            // failure does not hold up the rest.
            whole =
                Move(platform::JoinPath(from, entry.name), platform::JoinPath(to, entry.name), entry.status) && whole;
        }
        if (!whole || work_.Stopped()) return false;
        if (!work_.Attempt([&] { return platform::RemoveNode(from, EntryKind::Folder); })) return false;
        work_.CountDone(1, 0);
        return true;
    }

    bool CopyAcross(const std::string& from, const std::string& to, const NodeStatus& source, Existing existing) {
        ScannedNode node = Scan(from, source, platform::ListDetail::Full);
        // The entry is in the totals as one item already; a folder counts as one when it is gone.
        const bool folder = source.kind == EntryKind::Folder;
        // A single file adds 1 + 0 - 1 = 0 items, a folder with 5 files adds 5 + 1 - 1 = 5, and an
        // empty folder adds 0. A file brings files 1 and a folder the extra 1, so the unsigned sum
        // does not fall below zero.
        work_.AddTotals(node.files + (folder ? 1 : 0) - 1, node.bytes);
        Copier copier(work_, true);
        if (!copier.Copy(from, to, node, existing == Existing::Replace)) return false;
        // The copier counts files but not folders, so the item that stood for this folder is still
        // open.
        if (folder) work_.CountDone(1, 0);
        return true;
    }

    Work& work_;
};

// Removes a scanned entry and everything below it.
bool RemoveTree(Work& work, const std::string& path, ScannedNode& node) {
    if (!work.Report(path)) return false;
    if (node.status.kind != EntryKind::Folder) {
        if (!work.Attempt([&] { return platform::RemoveNode(path, node.status.kind); })) return false;
        work.CountDone(1, 0);
        return true;
    }
    // The old children are gone by the time the folder's own removal fails, so the list has to be
    // renewed or the next round would try to delete missing entries. Only what is found now joins
    // the totals: 4 files deleted and 1 newly appeared make 5.
    const auto readAgain = [&] {
        ScanChildren(path, node, platform::ListDetail::KindOnly);
        work.AddTotals(node.files, 0);
    };
    while (true) {
        if (node.listError) {
            if (!work.RetryAfter(*node.listError)) return false;
            readAgain();
            continue;
        }
        bool whole = true;
        for (ScannedNode& child : node.children) {
            if (work.Stopped()) return false;
            whole = RemoveTree(work, platform::JoinPath(path, child.name), child) && whole;
        }
        if (!whole || work.Stopped()) return false;
        auto removed = platform::RemoveNode(path, EntryKind::Folder);
        if (removed) return true;
        if (!work.RetryAfter(removed.error())) return false;
        // Entries may have appeared since the folder was read.
        readAgain();
    }
}

// The source's own status; nullopt when the user skipped or cancelled.
std::optional<NodeStatus> SourceStatus(Work& work, const std::string& path) {
    std::optional<NodeStatus> status;
    work.Attempt([&]() -> platform::Result<void> {
        auto found = platform::FindNode(path);
        if (!found) return found.error();
        // A missing source is made an error, unlike in LookUp, so that the user can retry or skip
        // it.
        if (!found.value()) return platform::MissingEntry(path);
        status = found.value();
        return {};
    });
    return status;
}

// The path with its existing part resolved (links, "." and "..") and the rest as given.
std::string ResolveExistingPart(const std::string& path) {
    std::vector<std::string> missing;  // the names below the part that exists, the last first
    std::string existing = path;
    while (true) {
        if (auto canonical = platform::CanonicalPath(existing)) {
            std::string resolved = canonical.value();
            for (auto name = missing.rbegin(); name != missing.rend(); ++name)
                resolved = platform::JoinPath(resolved, *name);
            return resolved;
        }
        auto parent = platform::ParentFolder(existing);
        if (!parent) return path;
        missing.emplace_back(platform::FileNamePart(platform::WithoutTrailingSeparators(existing)));
        existing = std::move(*parent);
    }
}

// Device and inode together identify an entry, so two hard links to one file count as the same. A
// failed lookup counts as different.
bool SameEntry(const NodeStatus& a, const std::string& path) {
    auto found = platform::FindNode(path);
    return found && found.value() && found.value()->device == a.device && found.value()->inode == a.inode;
}

}  // namespace

// Asks nothing and changes nothing: the first problem with any name rejects the whole plan, before
// an operation has touched the disk.
platform::Result<std::vector<Transfer>> PlanTransfers(const std::string& folder, const std::vector<std::string>& names,
                                                      const std::string& destination, TransferKind kind) {
    const std::string verb = kind == TransferKind::Copy ? "copy" : "move";
    if (destination.empty()) return platform::InvalidTarget(verb + ": no destination given");
    const std::string target = destination.front() == '/' ? destination : platform::JoinPath(folder, destination);
    // One name with the destination b, where no folder b exists, is a rename to b; b/ puts it
    // inside b, as do several names. Such a folder need not exist yet, since it is made when the
    // operation reaches the item.
    const bool into = platform::IsDirectory(target) || target.back() == '/' || names.size() > 1;
    auto sourceFolder = platform::CanonicalPath(folder);
    if (!sourceFolder) return sourceFolder.error();
    // Into a folder: it is resolved once, and when it is the source folder
    // itself (by another path, or mounted there once more) every item would
    // go onto itself. An entry already there under an item's name is asked
    // about as the copy reaches it; the item itself stays as it is whatever
    // the answer.
    const std::string resolvedFolder = into ? ResolveExistingPart(platform::JoinPath(target, "")) : std::string();
    const auto sourceFolderStatus = platform::FindNode(sourceFolder.value());
    const bool intoItsOwnFolder =
        into &&
        (platform::JoinPath(resolvedFolder, "") == platform::JoinPath(sourceFolder.value(), "") ||
         (sourceFolderStatus && sourceFolderStatus.value() && SameEntry(*sourceFolderStatus.value(), resolvedFolder)));
    std::vector<Transfer> transfers;
    transfers.reserve(names.size());
    for (const std::string& name : names) {
        Transfer transfer{platform::JoinPath(folder, name), into ? platform::JoinPath(target, name) : target};
        const auto status = platform::FindNode(transfer.source);
        if (!status) return status.error();
        if (!status.value()) return platform::MissingEntry(verb + " " + transfer.source);
        // A link stands for itself, not for where it points.
        const std::string source = platform::JoinPath(sourceFolder.value(), name);
        const std::string resolved =
            into ? platform::JoinPath(resolvedFolder, name) : ResolveExistingPart(transfer.target);
        const bool sameEntry = into ? intoItsOwnFolder
                                    : resolved == source || (status.value()->kind != EntryKind::Link &&
                                                             SameEntry(*status.value(), resolved));
        if (sameEntry) return platform::InvalidTarget("cannot " + verb + " " + transfer.source + " onto itself");
        // The added slash keeps siblings apart: /x/ab starts with /x/a but not with /x/a/, so a
        // may be copied to ab.
        if (status.value()->kind == EntryKind::Folder && resolved.starts_with(source + "/"))
            return platform::InvalidTarget("cannot " + verb + " the folder " + transfer.source + " into itself");
        // CopyItems starts from this status instead of looking the source up again; MoveItems
        // reads it afresh.
        transfer.planned = status.value();
        transfers.push_back(std::move(transfer));
    }
    return transfers;
}

OperationOutcome CopyItems(const std::vector<Transfer>& transfers, OperationQuestions& questions) {
    Work work(questions);
    std::vector<std::optional<ScannedNode>> scanned;
    for (const Transfer& transfer : transfers) {
        if (const auto source = transfer.planned ? transfer.planned : SourceStatus(work, transfer.source)) {
            scanned.push_back(Scan(transfer.source, *source, platform::ListDetail::Full));
            work.AddTotals(scanned.back()->files, scanned.back()->bytes);
        } else {
            // An empty place keeps scanned in step with transfers, which the loop below indexes
            // together.
            scanned.emplace_back();
        }
    }
    OperationOutcome outcome;
    Copier copier(work, false);
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        bool done = false;
        if (!work.Stopped() && scanned[i] && MakeParentFolder(work, transfers[i].target))
            done = copier.Copy(transfers[i].source, transfers[i].target, *scanned[i]);
        // Each transfer gets its entry, also after a stop, so positions in completed match those
        // in transfers.
        outcome.completed.push_back(done);
    }
    outcome.skipped = work.Skipped();
    outcome.stopped = work.Stopped();
    return outcome;
}

OperationOutcome MoveItems(const std::vector<Transfer>& transfers, OperationQuestions& questions) {
    Work work(questions);
    // Each transfer starts as one item without bytes; merging and copying across add more once
    // they know what a folder holds.
    work.AddTotals(transfers.size(), 0);
    OperationOutcome outcome;
    Mover mover(work);
    for (const Transfer& transfer : transfers) {
        bool done = false;
        if (!work.Stopped()) {
            // Looked up only when its turn comes, so that the effects of earlier moves are seen.
            const auto source = SourceStatus(work, transfer.source);
            if (source && MakeParentFolder(work, transfer.target))
                done = mover.Move(transfer.source, transfer.target, *source);
        }
        outcome.completed.push_back(done);
    }
    outcome.skipped = work.Skipped();
    outcome.stopped = work.Stopped();
    return outcome;
}

OperationOutcome DeleteItems(const std::vector<std::string>& paths, OperationQuestions& questions) {
    Work work(questions);
    std::vector<std::optional<ScannedNode>> scanned;
    for (const std::string& path : paths) {
        if (const auto found = SourceStatus(work, path)) {
            // Deleting needs only the kind of each entry, not its size, and its progress counts no
            // bytes.
            scanned.push_back(Scan(path, *found, platform::ListDetail::KindOnly));
            work.AddTotals(scanned.back()->files, 0);
        } else {
            scanned.emplace_back();
        }
    }
    OperationOutcome outcome;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        bool done = false;
        if (!work.Stopped() && scanned[i]) {
            ScannedNode& node = *scanned[i];
            const bool holdsEntries = node.status.kind == EntryKind::Folder && !node.children.empty();
            // A file or an empty folder goes without this question. One yes covers everything
            // below the folder: RemoveTree does not ask again for subfolders.
            if (!holdsEntries || work.MayDeleteWithContents(paths[i])) done = RemoveTree(work, paths[i], node);
        }
        outcome.completed.push_back(done);
    }
    outcome.skipped = work.Skipped();
    outcome.stopped = work.Stopped();
    return outcome;
}

}  // namespace quibel::console
