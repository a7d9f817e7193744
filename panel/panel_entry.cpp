#include "panel/panel_entry.hpp"

#include <algorithm>
#include <iterator>

#include "panel/folder_listing.hpp"
#include "panel/panel_keys.hpp"
#include "panel/working_copy_panel.hpp"
#include "services/host_services.hpp"

namespace quibel {

namespace {

WorkingCopyPanel* PanelOf(far::HANDLE handle) {
    if (!handle || handle == far::INVALID_HANDLE_VALUE) return nullptr;
    return static_cast<WorkingCopyPanel*>(handle);
}

}  // namespace

far::HANDLE OpenWorkingCopyPanel() {
    far::PanelInfo info{};
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info);
    if (info.PanelType != far::PTYPE_FILEPANEL) return far::INVALID_HANDLE_VALUE;
    std::string folder(std::begin(info.CurDir), std::find(std::begin(info.CurDir), std::end(info.CurDir), '\0'));
    auto* panel = new WorkingCopyPanel(info.ViewMode);
    SetFolder(*panel, std::move(folder));
    return panel;
}

void ClosePanel(far::HANDLE handle) { delete PanelOf(handle); }

int PanelGetFindData(far::HANDLE handle, far::PluginPanelItem** items, int* itemsNumber, int) {
    if (const WorkingCopyPanel* panel = PanelOf(handle)) {
        ListPanelFolder(*panel, items, itemsNumber);
    } else {
        if (items) *items = nullptr;
        if (itemsNumber) *itemsNumber = 0;
    }
    return 1;
}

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
    return panel ? ProcessPanelKey(*panel, handle, key, controlState) : 0;
}

}  // namespace quibel
