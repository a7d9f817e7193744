// An entry's status as the system's stat record gives it. Internal to the
// POSIX backend.
#pragma once

#include <sys/stat.h>

#include "platform/entry_state.hpp"
#include "platform/files.hpp"

namespace platform::posix {

inline EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

// What info says; isSymlink is the caller's, who knows whether info is a
// link's target.
inline FileStatus StatusFrom(const struct stat& info) {
    FileStatus status;
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isRegular = S_ISREG(info.st_mode);
    status.isReadOnly = (info.st_mode & 0222) == 0;
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.accessTime = FileTimeFromUnix(info.st_atim.tv_sec, info.st_atim.tv_nsec);
    status.writeTime = FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    // POSIX keeps no creation time; the status change time is the nearest.
    status.creationTime = FileTimeFromUnix(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
    return status;
}

}  // namespace platform::posix
