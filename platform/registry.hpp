// Windows' registry, where programs keep settings beside their files.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class RegistryRoot { User, Machine };

// A text value of a key (a path below HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE); nullopt where there is none, and on systems without a
// registry.
std::optional<std::string> ReadRegistryText(RegistryRoot root, const std::string& key, const std::string& value);

}  // namespace platform
