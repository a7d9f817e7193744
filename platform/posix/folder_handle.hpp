// An open folder of any length, and the folder scan through one. Internal to
// the POSIX backend.
#pragma once

#include <string>

#include "platform/folder_scan.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/result.hpp"

namespace platform::posix {

// Opens a folder at once where the system takes the path, else one step at
// a time from the root.
Result<UniqueFd> OpenFolder(const std::string& path, FolderLink link = FolderLink::Follow);

// The entries of an open folder, read from its start; folderFd stays open and
// the caller's. path names the folder in errors.
Result<FolderScan> ScanOpenFolder(int folderFd, const std::string& path);

}  // namespace platform::posix
