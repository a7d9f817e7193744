// The plugins-menu entry: the operations menu and its dispatch.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "api/host_api.hpp"

namespace quibel {

// INVALID_HANDLE_VALUE after every operation, or the panel opened by Browse.
far::HANDLE RunOperationsMenu();

struct OperationRow;
struct OperationContext;
// A submenu of rows, offered as the operations menu offers its own, each
// carried out by the same rules. nullopt for Esc: back to the menu above.
std::optional<far::HANDLE> RunSubmenu(const char* title, std::span<const OperationRow> rows,
                                      const OperationContext& context);

far::FarMenuItem MenuItemOf(const char* text, bool selected = false, bool separator = false);
// A menu the way every menu of the plugin is shown; the index chosen, or -1.
int ShowPluginMenu(const char* title, const char* bottom, const std::vector<far::FarMenuItem>& items);

}  // namespace quibel
