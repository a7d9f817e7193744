// Text rules for the panel's folder: where the root leads, and which folder
// names the host passes stand by themselves. No file system access.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quibel {

// The root of folder's file system ("/" on POSIX, the drive's root such as
// "C:\" on Windows), or nullopt when folder names no root to go to.
std::optional<std::string> RootFolder(std::string_view folder);

// Whether a Dir the host passes names a folder by itself rather than a step
// from the current one.
bool IsAbsoluteDir(std::string_view dir);

}  // namespace quibel
