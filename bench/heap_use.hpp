// The bytes the process's heap has handed out and not taken back (glibc).
#pragma once

#include <malloc.h>

#include <cstddef>

namespace quibel::bench {

inline std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace quibel::bench
