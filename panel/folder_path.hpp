// Text rules for the panel's folder: where the root leads, how a
// relative path is joined, how a long text is shortened. No file system access.
#pragma once

#include <cstddef>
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

// folder joined with relative, its "." and ".." steps resolved as text (".."
// at the root stays at the root).
std::string JoinResolved(std::string_view folder, std::string_view relative);

}  // namespace quibel
