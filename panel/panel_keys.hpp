// The panel's own keys: F3's quick menu, Shift+F7's repository check,
// Ctrl+Enter, Shift+Esc, F1's legend.
#pragma once

#include <optional>
#include <string>

#include "api/host_api.hpp"

namespace quibel {

class WorkingCopyPanel;

// 1 when the key was handled, 0 to leave it to the host. handle is the
// panel's own handle, through which the host describes the panel's items.
int ProcessPanelKey(WorkingCopyPanel& panel, far::HANDLE handle, int key, unsigned controlState);

// F1: the letters of the status columns, the columns and the keys.
void ShowLegend();

}  // namespace quibel
