#include "platform/folder_scan.hpp"

#include <string>

#include "platform/path.hpp"
#include "platform/win32/file_status.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

namespace {

// ERROR_STOPPED_ON_SYMLINK, which not every SDK's headers name.
constexpr DWORD kStoppedOnLink = 681;

Error ScanError(const char* what, const std::string& path) { return Error{win32::LastError(), what + path}; }

}  // namespace

// The wide functions alone take a path beyond MAX_PATH, the ANSI ones not
// even in the extended form: the search is the wide one, its names spelled
// in the ANSI code page with "?" for what the code page lacks (never the
// look-alike the ANSI search would give, which names another file).
Result<FolderScan> ScanFolderNames(const std::string& path, FolderLink link) {
    // The search itself follows a link in the folder's place; only the
    // folder's own attributes tell. (An error here is the search's to report.)
    if (link == FolderLink::Refuse) {
        const auto folder = win32::WidePath(path);
        const DWORD attributes = folder ? ::GetFileAttributesW(folder->c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return Error{static_cast<int>(kStoppedOnLink), "open folder " + path};
    }
    const auto pattern = win32::WidePath(JoinPath(path, "*"));
    if (!pattern) return ScanError("open folder ", path);
    WIN32_FIND_DATAW found{};
    win32::FindHandle search(::FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                                nullptr, FIND_FIRST_EX_LARGE_FETCH));
    FolderScan scan;
    if (search.Get() == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A drive root has no "." entry: an empty one finds nothing at all.
        if (code == ERROR_FILE_NOT_FOUND && IsDirectory(path)) return scan;
        return Error{static_cast<int>(code), "open folder " + path};
    }
    do {
        const std::wstring_view wideName = found.cFileName;
        if (wideName == L"." || wideName == L"..") continue;
        const auto name = win32::NameInCodePage(wideName);
        if (!name) return ScanError("read folder ", path);
        ScannedEntry entry;
        entry.nameOffset = static_cast<std::uint32_t>(scan.names.size());
        entry.nameLength = static_cast<std::uint16_t>(name->size());
        scan.names.append(*name);
        scan.names.push_back('\0');
        entry.kind = win32::KindFrom(found);
        entry.status = win32::StatusFrom(found);
        entry.isDescribed = true;
        scan.entries.push_back(entry);
    } while (::FindNextFileW(search.Get(), &found));
    const DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES) return Error{static_cast<int>(code), "read folder " + path};
    return scan;
}

// The search gave every entry's status with its name.
void DescribeEntries(const std::string&, FolderScan&) {}

bool IsOpenableFolder(const std::string& path) { return IsDirectory(path); }

Result<void> RenameEntry(const std::string& from, const std::string& to) {
    const auto source = win32::WidePath(from);
    const auto target = source ? win32::WidePath(to) : std::nullopt;
    if (!target || !::MoveFileExW(source->c_str(), target->c_str(), 0))
        return Error{win32::LastError(), "rename " + from};
    return {};
}

std::string ShortestFormOf(const std::string& path) {
    const auto wide = win32::WidePath(path);
    if (!wide) return path;
    const auto shortened = win32::WideAnswer(
        [&](wchar_t* buffer, DWORD size) { return ::GetShortPathNameW(wide->c_str(), buffer, size); });
    // A short name the code page has no form of would name another folder.
    const auto plain = shortened ? win32::PlainPathFrom(*shortened) : std::nullopt;
    return plain.value_or(path);
}

// The command-line text holds 32,767 characters; the program's own name and
// quotes take some of them.
std::size_t ArgumentSpace() { return 30000; }

}  // namespace platform
