#include "panel/panel_entry.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "panel/folder_listing.hpp"
#include "panel/panel_keys.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"

namespace quibel {

namespace {

WorkingCopyPanel* PanelOf(far::HANDLE handle) {
    if (!IsPanelOfKind(handle, PanelKind::WorkingCopy)) return nullptr;
    return static_cast<WorkingCopyPanel*>(PanelOfHandle(handle));
}

// The active panel's folder. A folder that fills the host's field may have
// been cut to fit it; only then is the process's current folder read, which
// the host keeps equal to the active panel's, and taken where it begins with
// what the field holds. nullopt when neither tells the folder in full.
std::optional<std::string> ActiveFolder(const far::PanelInfo& info) {
    std::string folder(std::begin(info.CurDir), std::find(std::begin(info.CurDir), std::end(info.CurDir), '\0'));
    if (!platform::IsAbsolutePath(folder)) return std::nullopt;
    if (folder.size() + 1 < sizeof info.CurDir) return folder;
    auto current = platform::CurrentFolder();
    if (!current || current.value().size() < folder.size()) return std::nullopt;
    if (!platform::PathTextEqual(std::string_view(current.value()).substr(0, folder.size()), folder))
        return std::nullopt;
    return std::move(current.value());
}

void SayFolderUnknown() {
    const char* lines[] = {MessageText(MessageId::ResultTitle), MessageText(MessageId::FolderUnknown),
                           MessageText(MessageId::SuccessLine)};
    ShowMessage(far::FMSG_WARNING, lines, 3, 1);
}

}  // namespace

far::HANDLE OpenWorkingCopyPanel() {
    far::PanelInfo info{};
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info);
    if (info.PanelType != far::PTYPE_FILEPANEL) return far::INVALID_HANDLE_VALUE;
    std::optional<std::string> folder = ActiveFolder(info);
    if (!folder) {
        SayFolderUnknown();
        return far::INVALID_HANDLE_VALUE;
    }
    // Owned here until the host takes it: a failure on the way frees it.
    auto panel = std::make_unique<WorkingCopyPanel>(info.ViewMode);
    SetFolder(*panel, std::move(*folder));
    return HandleOf(panel.release());
}

void ClosePanel(far::HANDLE handle) { delete RootOfHandle(handle); }

int PanelGetFindData(far::HANDLE handle, far::PluginPanelItem** items, int* itemsNumber, int opMode) {
    if (WorkingCopyPanel* panel = PanelOf(handle)) {
        // A reading the host does unasked, or for its search, shows nothing.
        const bool mayAsk = (opMode & (far::OPM_SILENT | far::OPM_FIND)) == 0;
        ListPanelFolder(*panel, items, itemsNumber, mayAsk);
    } else {
        if (items) *items = nullptr;
        if (itemsNumber) *itemsNumber = 0;
    }
    return 1;
}

// The items are released by pointer and count alone; the panel is not consulted.
void PanelFreeFindData(far::HANDLE, far::PluginPanelItem* items, int itemsNumber) {
    ReleasePanelItems(items, itemsNumber);
}

void PanelGetOpenPluginInfo(far::HANDLE handle, far::OpenPluginInfo* info) {
    WorkingCopyPanel* panel = PanelOf(handle);
    if (panel && info) FillOpenPluginInfo(*panel, *info);
}

int PanelSetDirectory(far::HANDLE handle, const char* dir, int) {
    if (WorkingCopyPanel* panel = PanelOf(handle)) ChangeDirectory(*panel, dir);
    return 1;
}

int PanelProcessKey(far::HANDLE handle, int key, unsigned controlState) {
    WorkingCopyPanel* panel = PanelOf(handle);
    // 0 leaves the key to the host.
    return panel ? ProcessPanelKey(*panel, handle, key, controlState) : 0;
}

}  // namespace quibel
