// An entry's status as the system's attribute records give it. Internal to
// the Win32 backend.
#pragma once

#include "platform/entry_state.hpp"
#include "platform/files.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform::win32 {

inline FileTime TimeFrom(const FILETIME& time) {
    return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline FileStatus StatusFrom(DWORD attributes, const FILETIME& creation, const FILETIME& access, const FILETIME& write,
                             DWORD sizeHigh, DWORD sizeLow) {
    FileStatus status;
    status.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.isRegular = !status.isDirectory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
    status.isHidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    status.isReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    status.size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    status.creationTime = TimeFrom(creation);
    status.accessTime = TimeFrom(access);
    status.writeTime = TimeFrom(write);
    return status;
}

// A symbolic link or a junction; other reparse points (a deduplicated or
// cloud file) are no links. With the reparse attribute, a folder search's
// first reserved word is the reparse tag.
inline bool IsLink(const WIN32_FIND_DATAW& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// The entry as a folder search describes it: a link by the link itself.
inline FileStatus StatusFrom(const WIN32_FIND_DATAW& found) {
    FileStatus status = StatusFrom(found.dwFileAttributes, found.ftCreationTime, found.ftLastAccessTime,
                                   found.ftLastWriteTime, found.nFileSizeHigh, found.nFileSizeLow);
    status.isSymlink = IsLink(found);
    return status;
}

inline EntryKind KindFrom(const WIN32_FIND_DATAW& found) {
    if (IsLink(found)) return EntryKind::Link;
    // Another reparse point or a device: neither a plain file nor a folder.
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) return EntryKind::Other;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
    return EntryKind::File;
}

}  // namespace platform::win32
