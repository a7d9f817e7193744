// The plugins-menu entry: the operations menu and its dispatch.
#pragma once

#include "api/host_api.hpp"

namespace quibel {

// INVALID_HANDLE_VALUE after every operation, or the panel opened by Browse.
far::HANDLE RunOperationsMenu();

}  // namespace quibel
