// The process's heap.
#pragma once

namespace platform {

// Gives the system back the heap's free pages, where the allocator keeps
// them otherwise: after a large piece of work whose many allocations are all
// freed, before another one of the same size.
void ReturnFreeMemory();

}  // namespace platform
