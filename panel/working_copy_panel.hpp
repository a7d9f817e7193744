// The plugin panel: one folder of the file system, listed with svn status.
// Its address is the handle the host passes back to every panel entry point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/host_api.hpp"
#include "panel/folder_status.hpp"
#include "panel/plugin_panel.hpp"

namespace quibel {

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
    // The form of Folder the host's 260-byte fields are given; "" when none
    // fits without naming another folder.
    std::string HostFolder;
    // Why the last listing could not read the folder, "" when it could.
    std::string ListingProblem;
    // What the last listing has to say of the working copy ("" when nothing):
    // it was busy, or many files wait for Cleanup to record their times.
    std::string ListingNote;

    // The next listing checks the repository too (svn status -u).
    bool CheckRepository = false;
    // What the last check found, kept for plain re-reads of the same folder.
    struct RepositoryMarks {
        std::string checkedAt;  // "HH:MM", "" before any check
        FolderStatus newer;     // the entries newer in the repository, by name
    } Marks;
    // How large the last listing's status was, and whether the folder held
    // names svn cannot read, for the next listing of the same folder.
    ExpectedSize LastStatusSize;
    bool LastHadUnreadableNames = false;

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

// Whether folder or a folder above it holds a ".svn" folder. Subversion keeps
// a single one at the root of a working copy.
bool IsInsideWorkingCopy(const std::string& folder);

void SetFolder(WorkingCopyPanel& panel, std::string folder);

// The host's SetDirectory: the root for a null Dir or the root's own name, an
// absolute path, "..", a relative path, or a name inside Folder.
void ChangeDirectory(WorkingCopyPanel& panel, const char* dir);

void FillOpenPluginInfo(WorkingCopyPanel& panel, far::OpenPluginInfo& info);

// The six view modes, one per mode number.
inline constexpr int kPanelModeCount = 6;
const far::PanelMode* PanelModes();

}  // namespace quibel
