/*
 * Answers what kind of entry a path names, how large it is and when it was last written, all from
 * a single attribute query.
 */
#include "platform/entry_state.hpp"

#include "platform/win32/wide_text.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

namespace {

// 100 ns ticks from 1601 to 1970.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;

}  // namespace

Result<EntryState> ReadEntryState(const std::string& path) {
    const auto wide = win32::WidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!wide || !::GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = ::GetLastError();
        // A missing entry is an answer and no error: the caller gets a default EntryState.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return EntryState{};
        return Error{static_cast<int>(error), "read the state of " + path};
    }
    EntryState state;
    // Tested first, because a link to a folder carries the directory attribute too and would pass
    // for a Folder.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) state.kind = EntryKind::Other;
    else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) state.kind = EntryKind::Folder;
    else state.kind = EntryKind::File;
    state.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const auto ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
    // Ten ticks make a microsecond: 116444736010000000 becomes 1,000,000, one second into 1970.
    // Earlier times come out negative.
    state.modifiedMicroseconds = (ticks - kUnixEpochTicks) / 10;
    return state;
}

// Windows keeps svn's links as plain files: there is no link to read.
Result<std::string> ReadLinkTarget(const std::string& path) {
    return Error{ERROR_NOT_SUPPORTED, "read the link " + path};
}

}  // namespace platform
