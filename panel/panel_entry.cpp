#include "panel/panel_entry.hpp"

namespace quibel {

far::HANDLE OpenWorkingCopyPanel() { return far::INVALID_HANDLE_VALUE; }
void ClosePanel(far::HANDLE) {}

int PanelGetFindData(far::HANDLE, far::PluginPanelItem** items, int* itemsNumber, int) {
    if (items) *items = nullptr;
    if (itemsNumber) *itemsNumber = 0;
    return 0;
}

void PanelFreeFindData(far::HANDLE, far::PluginPanelItem*, int) {}
void PanelGetOpenPluginInfo(far::HANDLE, far::OpenPluginInfo* info) {
    if (info) info->StructSize = sizeof(far::OpenPluginInfo);
}
int PanelSetDirectory(far::HANDLE, const char*, int) { return 0; }
int PanelProcessKey(far::HANDLE, int, unsigned) { return 0; }

}  // namespace quibel
