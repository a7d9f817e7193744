#include "platform/memory.hpp"

namespace platform {

// The Windows heap hands free pages back by itself.
void ReturnFreeMemory() {}

}  // namespace platform
