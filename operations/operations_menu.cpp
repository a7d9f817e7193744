#include "operations/operations_menu.hpp"

namespace quibel {

far::HANDLE RunOperationsMenu() { return far::INVALID_HANDLE_VALUE; }

}  // namespace quibel
