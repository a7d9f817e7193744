#include "platform/folder_scan.hpp"

#include <string>

#include "platform/path.hpp"
#include "platform/win32/file_status.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

namespace {

// Beyond MAX_PATH the system takes a path only in its extended form, which
// names exactly the text given (no "." or ".." steps, backslashes only).
std::string SystemForm(const std::string& path) {
    if (path.size() < MAX_PATH || path.rfind("\\\\", 0) == 0) return path;
    std::string extended = "\\\\?\\" + path;
    for (char& c : extended)
        if (c == '/') c = '\\';
    return extended;
}

// ERROR_STOPPED_ON_SYMLINK, which not every SDK's headers name.
constexpr DWORD kStoppedOnLink = 681;

}  // namespace

Result<FolderScan> ScanFolderNames(const std::string& path, FolderLink link) {
    // The search itself follows a link in the folder's place; only the
    // folder's own attributes tell. (An error here is the search's to report.)
    if (link == FolderLink::Refuse) {
        const DWORD attributes = ::GetFileAttributesA(SystemForm(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return Error{static_cast<int>(kStoppedOnLink), "open folder " + path};
    }
    const std::string pattern = SystemForm(JoinPath(path, "*"));
    WIN32_FIND_DATAA found{};
    win32::FindHandle search(::FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                                nullptr, FIND_FIRST_EX_LARGE_FETCH));
    FolderScan scan;
    if (search.Get() == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A drive root has no "." entry: an empty one finds nothing at all.
        if (code == ERROR_FILE_NOT_FOUND && IsDirectory(SystemForm(path))) return scan;
        return Error{static_cast<int>(code), "open folder " + path};
    }
    do {
        const std::string_view name = found.cFileName;
        if (name == "." || name == "..") continue;
        ScannedEntry entry;
        entry.nameOffset = static_cast<std::uint32_t>(scan.names.size());
        entry.nameLength = static_cast<std::uint16_t>(name.size());
        scan.names.append(name);
        scan.names.push_back('\0');
        entry.kind = win32::KindFrom(found);
        entry.status = win32::StatusFrom(found);
        entry.isDescribed = true;
        scan.entries.push_back(entry);
    } while (::FindNextFileA(search.Get(), &found));
    const DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES) return Error{static_cast<int>(code), "read folder " + path};
    return scan;
}

// The search gave every entry's status with its name.
void DescribeEntries(const std::string&, FolderScan&) {}

bool IsOpenableFolder(const std::string& path) { return IsDirectory(SystemForm(path)); }

Result<void> RenameEntry(const std::string& from, const std::string& to) {
    if (!::MoveFileExA(SystemForm(from).c_str(), SystemForm(to).c_str(), 0))
        return Error{static_cast<int>(::GetLastError()), "rename " + from};
    return {};
}

std::string ShortestFormOf(const std::string& path) {
    // The ANSI function takes no path beyond MAX_PATH, even in the extended
    // form: the wide one does, on the path's text in the ANSI code page.
    const std::string system = SystemForm(path);
    const int size = static_cast<int>(system.size());
    const int wide = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, system.data(), size, nullptr, 0);
    if (wide <= 0) return path;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, system.data(), size, text.data(), wide);
    const DWORD length = ::GetShortPathNameW(text.c_str(), nullptr, 0);
    if (length == 0) return path;
    std::wstring shortened(length, L'\0');
    const DWORD written = ::GetShortPathNameW(text.c_str(), shortened.data(), length);
    if (written == 0 || written >= length) return path;
    shortened.resize(written);
    if (shortened.rfind(L"\\\\?\\", 0) == 0) shortened.erase(0, 4);
    // A short name the code page has no form of would name another folder.
    const int shortSize = static_cast<int>(shortened.size());
    BOOL lossy = FALSE;
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortened.data(), shortSize, nullptr, 0, nullptr, &lossy);
    if (bytes <= 0 || lossy) return path;
    std::string converted(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortened.data(), shortSize, converted.data(), bytes, nullptr,
                          nullptr);
    return converted;
}

// The command-line text holds 32,767 characters; the program's own name and
// quotes take some of them.
std::size_t ArgumentSpace() { return 30000; }

}  // namespace platform
