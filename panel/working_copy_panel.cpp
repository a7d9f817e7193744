#include "panel/working_copy_panel.hpp"

#include <cstdio>

#include "panel/folder_path.hpp"
#include "platform/files.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "platform/text.hpp"
#include "svn/database_status.hpp"

namespace quibel {

namespace {

constexpr const char* kTitles0[] = {"Name", "Opt", "WRev", "Status", "Date"};
constexpr const char* kTitles1[] = {"Name", "S", "Name", "S", "Name", "S"};
constexpr const char* kTitles2[] = {"Name", "S", "Name", "S"};
constexpr const char* kTitles3[] = {"Name", "Status", "WorkRev", "Opt", "Size"};
constexpr const char* kTitles4[] = {"S", "Name", "Revision"};
constexpr const char* kTitles5[] = {"Name", "Status", "Size", "Modified", "WorkRev", "RepRev", "Opt"};

constexpr far::PanelMode Mode(const char* types, const char* widths, const char* const* titles, int fullScreen,
                              int alignExtensions, const char* statusTypes, const char* statusWidths) {
    return far::PanelMode{types, widths, titles, fullScreen, 0, alignExtensions, 0, statusTypes, statusWidths, {0, 0}};
}

// Z is the status text, C0 the status letter; C1 to C3 stay blank.
constexpr far::PanelMode kPanelModes[kPanelModeCount] = {
    Mode("NOM,C3,C1,Z,D", "0,3,4,0,5", kTitles0, 0, 1, "NOR,Z", "0,0"),
    Mode("NO,C0,NO,C0,NO,C0", "0,1,0,1,0,1", kTitles1, 0, 0, "NOR,C1,S,D,T", "0,4,5,5,5"),
    Mode("NO,C0,NO,C0", "0,1,0,1", kTitles2, 0, 0, "NOR,C1,S,D,T", "0,4,5,5,5"),
    Mode("NO,Z,C1,C3,S", "0,10,5,3,5", kTitles3, 0, 1, "C0,NOR,D,T", "1,0,0,5"),
    Mode("C0,NO,C1", "1,0,8", kTitles4, 0, 0, "NOR,C1,S,D,T", "0,4,5,5,5"),
    Mode("NO,Z,S,DM,C1,C2,C3", "0,0,6,14,7,7,3", kTitles5, 1, 1, "C0,NR", "1,0"),
};

// The host keeps its own key bar labels.
constexpr far::KeyBarTitles kKeyBar{};

constexpr const char kTitlePrefix[] = "SVN:";

// "SVN:" + the folder, then what the panel has to say: when the repository
// was checked, or why the folder cannot be listed. The end of the folder's
// path is what tells folders apart, so a long one keeps its end.
void WriteTitle(WorkingCopyPanel& panel) {
    std::string note;
    if (!panel.ListingProblem.empty()) note = " (" + panel.ListingProblem + ")";
    else if (!panel.Marks.checkedAt.empty()) note = " (checked " + panel.Marks.checkedAt + ")";
    if (panel.ListingProblem.empty() && !panel.ListingNote.empty()) note += " (" + panel.ListingNote + ")";
    if (panel.HostFolder.empty() && panel.ListingProblem.empty()) note += " (path too long for the host)";
    const std::size_t room = sizeof panel.Title - 1 - (sizeof kTitlePrefix - 1);
    note = platform::KeepEnd(note, room / 2);
    const std::string folder = platform::KeepEnd(panel.Folder, room - note.size());
    std::snprintf(panel.Title, sizeof panel.Title, "%s%s%s", kTitlePrefix, folder.c_str(), note.c_str());
}

// The host copies a panel's folder into fields of this size.
constexpr std::size_t kHostPathField = sizeof(far::PanelInfo{}.CurDir);

// The folder itself where it fits the host's field, else its shortest form
// where that fits; never a cut path, which would name another folder.
std::string HostFormOf(const std::string& folder) {
    if (folder.size() < kHostPathField) return folder;
    std::string shortest = platform::ShortestFormOf(folder);
    return shortest.size() < kHostPathField ? shortest : std::string();
}

}  // namespace

const far::PanelMode* PanelModes() { return kPanelModes; }

bool IsInsideWorkingCopy(const std::string& folder) { return !folder.empty() && FindWorkingCopyRoot(folder); }

void SetFolder(WorkingCopyPanel& panel, std::string folder) {
    panel.IsWorkingCopy = false;
    // The repository check's marks belong to the folder that was checked.
    if (folder != panel.Folder) {
        panel.Marks = {};
        panel.CheckRepository = false;
        panel.LastStatusSize = {};
        panel.LastHadUnreadableNames = false;
        panel.LastListing = {};
        panel.Listed = false;
    }
    panel.Folder = std::move(folder);
    panel.HostFolder = HostFormOf(panel.Folder);
    panel.ListingProblem.clear();
    panel.IsWorkingCopy = IsInsideWorkingCopy(panel.Folder);
}

void ChangeDirectory(WorkingCopyPanel& panel, const char* dir) {
    const std::string_view request = dir ? std::string_view(dir) : std::string_view();
    const bool toRoot = dir == nullptr || (request.size() == 1 && platform::IsPathSeparator(request[0]));
    if (toRoot) {
        if (auto root = RootFolder(panel.Folder)) SetFolder(panel, std::move(*root));
        return;
    }
    if (IsAbsoluteDir(request)) {
        SetFolder(panel, std::string(request));
        return;
    }
    bool hasSeparator = false;
    for (char c : request) hasSeparator = hasSeparator || platform::IsPathSeparator(c);
    if (hasSeparator) {
        // "../x" or "sub/deeper": a step from Folder, never from the process's
        // current folder.
        SetFolder(panel, JoinResolved(panel.Folder, request));
        return;
    }
    if (request == "..") {
        if (auto parent = ParentFolder(panel.Folder)) SetFolder(panel, std::move(*parent));
        return;
    }
    SetFolder(panel, platform::JoinPath(panel.Folder, request));
}

void FillOpenPluginInfo(WorkingCopyPanel& panel, far::OpenPluginInfo& info) {
    WriteTitle(panel);
    info.StructSize = sizeof(far::OpenPluginInfo);
    info.Flags = far::OPIF_USESORTGROUPS | far::OPIF_USEHIGHLIGHTING | far::OPIF_ADDDOTS | far::OPIF_REALNAMES;
    info.CurDir = panel.HostFolder.c_str();
    info.PanelTitle = panel.Title;
    info.ShortcutData = panel.Title;
    info.PanelModesArray = kPanelModes;
    info.PanelModesNumber = kPanelModeCount;
    info.StartPanelMode = '0' + panel.StartViewMode;
    info.KeyBar = &kKeyBar;
}

}  // namespace quibel
