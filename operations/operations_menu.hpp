// The plugins-menu entry: the operations menu and its dispatch.
#pragma once

#include <vector>

#include "api/host_api.hpp"

namespace quibel {

// INVALID_HANDLE_VALUE after every operation, or the panel opened by Browse.
far::HANDLE RunOperationsMenu();

far::FarMenuItem MenuItemOf(const char* text, bool selected = false, bool separator = false);
// A menu the way every menu of the plugin is shown; the index chosen, or -1.
int ShowPluginMenu(const char* title, const char* bottom, const std::vector<far::FarMenuItem>& items);

}  // namespace quibel
