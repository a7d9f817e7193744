// What the shared file code asks of each backend. Internal to platform/.
#pragma once

#include <cstdint>

namespace platform::files_backend {

// The error code says the name is taken.
bool IsAlreadyExists(int code);
// Mixed into the seed of unique names, so that processes started together differ.
std::uint64_t ProcessSeed();

}  // namespace platform::files_backend
