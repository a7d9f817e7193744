/*
 * Removes one folder with rmdir, which refuses a folder that still has entries.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/folder_removal.hpp"

namespace platform {

Result<void> RemoveEmptyFolder(const std::string& path) {
    if (::rmdir(path.c_str()) != 0) return Error{errno, "remove folder " + path};
    return {};
}

}  // namespace platform
