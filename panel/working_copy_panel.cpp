#include "panel/working_copy_panel.hpp"

#include <cstdio>
#include <span>

#include "panel/folder_path.hpp"
#include "platform/files.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "platform/text.hpp"
#include "services/host_services.hpp"
#include "svn/database_status.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

namespace {

constexpr MessageId kTitles0[] = {MessageId::ColumnName, MessageId::ColumnSt,     MessageId::ColumnL,
                                  MessageId::ColumnWRev, MessageId::ColumnAuthor, MessageId::ColumnDate};
constexpr MessageId kTitles1[] = {MessageId::ColumnName, MessageId::ColumnSt,   MessageId::ColumnName,
                                  MessageId::ColumnSt,   MessageId::ColumnName, MessageId::ColumnSt};
constexpr MessageId kTitles2[] = {MessageId::ColumnName, MessageId::ColumnSt, MessageId::ColumnName,
                                  MessageId::ColumnSt};
constexpr MessageId kTitles3[] = {MessageId::ColumnName, MessageId::ColumnSt, MessageId::ColumnWRev,
                                  MessageId::ColumnAuthor, MessageId::ColumnSize};
constexpr MessageId kTitles4[] = {MessageId::ColumnSt, MessageId::ColumnName, MessageId::ColumnRevision};
constexpr MessageId kTitles5[] = {MessageId::ColumnName,      MessageId::ColumnSt,     MessageId::ColumnL,
                                  MessageId::ColumnStatus,    MessageId::ColumnSize,   MessageId::ColumnModified,
                                  MessageId::ColumnWorkRev,   MessageId::ColumnRepRev, MessageId::ColumnAuthor,
                                  MessageId::ColumnChangelist};

// A view mode; its column titles are messages, put in by FillOpenPluginInfo.
struct ViewMode {
    far::PanelMode mode;
    std::span<const MessageId> titles;
};

constexpr ViewMode Mode(const char* types, const char* widths, std::span<const MessageId> titles, int fullScreen,
                        int alignExtensions, const char* statusTypes, const char* statusWidths) {
    return {
        far::PanelMode{types, widths, nullptr, fullScreen, 0, alignExtensions, 0, statusTypes, statusWidths, {0, 0}},
        titles};
}

// Z is the status text, C0 svn's status columns (" M", "MM", "M*"), C1 the
// working revision, C2 the last-changed revision, C3 its author, C4 the lock
// letter, C5 the changelist. The status letters, sizes and dates keep their
// whole width at every panel width; the names and the status text share what
// is left.
constexpr ViewMode kViewModes[kPanelModeCount] = {
    Mode("NOM,C0,C4,C1,C3,D", "0,3,1,5,8,0", kTitles0, 0, 1, "NOR,Z", "0,0"),
    Mode("NO,C0,NO,C0,NO,C0", "0,3,0,3,0,3", kTitles1, 0, 0, "NOR,C1,S,D,T", "0,5,0,0,0"),
    Mode("NO,C0,NO,C0", "0,3,0,3", kTitles2, 0, 0, "NOR,C1,S,D,T", "0,5,0,0,0"),
    Mode("NO,C0,C1,C3,S", "0,3,5,8,0", kTitles3, 0, 1, "C0,NOR,D,T", "3,0,0,5"),
    Mode("C0,NO,C1", "3,0,8", kTitles4, 0, 0, "NOR,C1,S,D,T", "0,5,0,0,0"),
    Mode("NO,C0,C4,Z,S,DM,C1,C2,C3,C5", "0,3,1,0,0,0,5,5,8,10", kTitles5, 1, 1, "C0,NR", "3,0"),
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
    else if (!panel.Marks.checkedAt.empty())
        note = FormatMessage(sizeof panel.Title - 1, MessageId::TitleChecked, panel.Marks.checkedAt.c_str());
    if (panel.ListingProblem.empty() && !panel.ListingNote.empty()) note += " (" + panel.ListingNote + ")";
    if (panel.HostFolder.empty() && panel.ListingProblem.empty()) note += MessageText(MessageId::TitlePathTooLong);
    constexpr std::size_t kNoteLength = 127;
    if (panel.StatesNotCurrent) note += MessageText(MessageId::StatesNotCurrent);
    if (panel.FolderKind != StatusKind::Normal && panel.FolderKind != StatusKind::Unknown)
        note +=
            FormatMessage(kNoteLength, MessageId::FolderChangeNote, MessageText(InfoOf(panel.FolderKind).description));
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

void FillViewModes(WorkingCopyPanel& panel) {
    for (int i = 0; i < kPanelModeCount; ++i) {
        const ViewMode& view = kViewModes[i];
        for (std::size_t t = 0; t < view.titles.size() && t < std::size(panel.ColumnTitles[i]); ++t)
            panel.ColumnTitles[i][t] = MessageText(view.titles[t]);
        panel.Modes[i] = view.mode;
        panel.Modes[i].ColumnTitles = panel.ColumnTitles[i];
    }
}

std::optional<WorkingCopyStamp> StampOfWorkingCopy(const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    const auto root = FindWorkingCopyRoot(folder);
    if (!root) return std::nullopt;
    const auto status = platform::GetFileStatus(DatabaseOfWorkingCopy(*root));
    if (!status) return std::nullopt;
    return WorkingCopyStamp{status->writeTime, status->size};
}

void SetFolder(WorkingCopyPanel& panel, std::string folder) {
    panel.IsWorkingCopy = false;
    // The repository check's marks belong to the folder that was checked.
    if (folder != panel.Folder) {
        panel.Marks = {};
        panel.CheckRepository = false;
        panel.LastStatusSize = {};
        panel.LastHadUnreadableNames = false;
        panel.LastStatus = {};
        panel.LastListing = {};
        panel.Listed = false;
    }
    panel.Folder = std::move(folder);
    panel.HostFolder = HostFormOf(panel.Folder);
    panel.ListingProblem.clear();
    panel.FolderKind = StatusKind::Normal;
    panel.StatesNotCurrent = false;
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
        SetFolder(panel, platform::JoinResolved(panel.Folder, request));
        return;
    }
    if (request == "..") {
        if (auto parent = platform::ParentFolder(panel.Folder)) SetFolder(panel, std::move(*parent));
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
    FillViewModes(panel);
    info.PanelModesArray = panel.Modes;
    info.PanelModesNumber = kPanelModeCount;
    info.StartPanelMode = '0' + panel.StartViewMode;
    info.KeyBar = &kKeyBar;
}

}  // namespace quibel
