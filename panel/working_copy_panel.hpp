// The plugin panel: one folder of the file system, listed with svn status.
// Its address is the handle the host passes back to every panel entry point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/host_api.hpp"
#include "panel/folder_status.hpp"
#include "panel/plugin_panel.hpp"
#include "platform/files.hpp"

namespace quibel {

// The six view modes, one per mode number, of at most ten columns.
inline constexpr int kPanelModeCount = 6;
inline constexpr int kMostColumns = 10;

struct WorkingCopyStamp {
    platform::FileTime writeTime = 0;
    std::uint64_t size = 0;
    bool operator==(const WorkingCopyStamp&) const = default;
};

class WorkingCopyPanel : public PluginPanel {
public:
    explicit WorkingCopyPanel(int startViewMode) : PluginPanel(PanelKind::WorkingCopy), StartViewMode(startViewMode) {}

    // An absolute path, kept as it was given or built.
    std::string Folder;
    // Folder lies inside a working copy: svn status runs for its listing and F3
    // offers the quick menu.
    bool IsWorkingCopy = false;
    // The view mode of the file panel the panel was opened from.
    const int StartViewMode;
    // "SVN:" + Folder; the host reads it through pointers after
    // GetOpenPluginInfo returns, so it lives with the panel.
    char Title[256] = {};
    // The view modes with their column titles in the user's language, read by
    // the host through pointers too.
    far::PanelMode Modes[kPanelModeCount] = {};
    const char* ColumnTitles[kPanelModeCount][kMostColumns] = {};
    // The form of Folder the host's 260-byte fields are given; "" when none
    // fits without naming another folder.
    std::string HostFolder;
    // Why the last listing could not read the folder, "" when it could.
    std::string ListingProblem;
    // The folder's own state in the last listing: a change of its own (its
    // svn:ignore, say) shows in the title.
    StatusKind FolderKind = StatusKind::Normal;
    // What the last listing has to say of the working copy ("" when nothing):
    // it was busy, or many files wait for Cleanup to record their times.
    std::string ListingNote;

    // The items come grouped by changelist (those in none last), each group
    // in name order; the host shows that order when it leaves them unsorted.
    bool OrderByChangelist = false;
    // The next listing checks the repository too (svn status -u).
    bool CheckRepository = false;
    // What the last check found, kept for plain re-reads of the same folder.
    struct RepositoryMarks {
        std::string checkedAt;  // "HH:MM", "" before any check
        FolderStatus newer;     // the entries newer in the repository, by name
        // The working copy's database as the check left it: whatever svn
        // changes in the working copy (an update, a commit, a revert) writes
        // it, and the marks no longer hold.
        std::optional<WorkingCopyStamp> stamp;
        FolderStatus locks;  // the entries whose lock the repository told of (O, T, B), by name
    } Marks;
    // How large the last listing's status was, and whether the folder held
    // names svn cannot read, for the next listing of the same folder.
    ExpectedSize LastStatusSize;
    bool LastHadUnreadableNames = false;
    // The last listing's answer of svn: shown again, said to be not current,
    // when a listing is stopped or svn fails, rather than nothing known.
    FolderStatus LastStatus;
    bool StatesNotCurrent = false;

    // What the last listing of Folder held, each entry by a hash of its name
    // (sorted), so that the next one can tell which entries came and which
    // went since; Listed is false before the first.
    struct ListedEntry {
        std::uint64_t nameHash;
        StatusKind kind;
        bool operator<(const ListedEntry& other) const { return nameHash < other.nameHash; }
    };
    std::vector<ListedEntry> LastListing;
    bool Listed = false;
};

// The last write of the working copy's database (".svn/wc.db" at its root)
// that folder lies in; nullopt where there is none.
std::optional<WorkingCopyStamp> StampOfWorkingCopy(const std::string& folder);

void SetFolder(WorkingCopyPanel& panel, std::string folder);

// The host's SetDirectory: the root for a null Dir or the root's own name, an
// absolute path, "..", a relative path, or a name inside Folder.
void ChangeDirectory(WorkingCopyPanel& panel, const char* dir);

void FillOpenPluginInfo(WorkingCopyPanel& panel, far::OpenPluginInfo& info);

}  // namespace quibel
