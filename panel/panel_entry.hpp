// The working-copy panel as the exports drive it. The handle is the panel object.
#pragma once

#include "api/host_api.hpp"

namespace quibel {

// A new panel on the active panel's folder, or INVALID_HANDLE_VALUE.
far::HANDLE OpenWorkingCopyPanel();
void ClosePanel(far::HANDLE panel);
int PanelGetFindData(far::HANDLE panel, far::PluginPanelItem** items, int* itemsNumber, int opMode);
void PanelFreeFindData(far::HANDLE panel, far::PluginPanelItem* items, int itemsNumber);
void PanelGetOpenPluginInfo(far::HANDLE panel, far::OpenPluginInfo* info);
int PanelSetDirectory(far::HANDLE panel, const char* dir, int opMode);
int PanelProcessKey(far::HANDLE panel, int key, unsigned controlState);

}  // namespace quibel
