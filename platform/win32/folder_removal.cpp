/*
 * Removes a folder only if it is empty, since RemoveDirectoryW refuses one that still has entries.
 */
#include "platform/folder_removal.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

Result<void> RemoveEmptyFolder(const std::string& path) {
    const auto wide = win32::WidePath(path);
    if (!wide || !::RemoveDirectoryW(wide->c_str())) return Error{win32::LastError(), "remove folder " + path};
    return {};
}

}  // namespace platform
