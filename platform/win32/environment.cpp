#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/path.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

std::optional<std::string> GetEnvironment(const char* name) {
    std::string value(256, '\0');
    while (true) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            // 0 is both "not defined" and "defined empty"; only the error tells.
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);  // length now counts the terminator too
    }
}

namespace {

constexpr DWORD kSearchBufferSize = 2048;
constexpr const char* kDefaultExtensions = ".COM;.EXE;.BAT;.CMD";

// The non-empty entries of a ';'-separated list.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> extensions;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) extensions.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return extensions;
}

std::string SystemFolder(UINT (*query)(char*, UINT)) {
    char folder[MAX_PATH];
    const UINT length = query(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

UINT HostProgramFolder(char* buffer, UINT size) {
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer, size);
    if (length == 0 || length >= size) return 0;
    DWORD cut = length;
    while (cut > 0 && buffer[cut - 1] != '\\' && buffer[cut - 1] != '/') --cut;
    if (cut > 0) --cut;
    buffer[cut] = '\0';
    return cut;
}

// The system's standard search order without the current folder: the host's
// own folder, the system folders, then PATH. The current folder is the active
// panel's, often a working copy checked out from someone else's repository; a
// svn.bat placed there must never be what every command runs.
std::string SearchFolders() {
    std::string folders;
    for (const std::string& folder :
         {SystemFolder(HostProgramFolder), SystemFolder(::GetSystemDirectoryA), SystemFolder(::GetWindowsDirectoryA)}) {
        if (folder.empty()) continue;
        folders += folder;
        folders += ';';
    }
    // PATH may quote a folder; a quote can never be part of a file name.
    std::string path = GetEnvironment("PATH").value_or("");
    std::erase(path, '"');
    for (const std::string& folder : SplitList(path)) {
        // ".", an empty entry, "bin" or "C:bin" all name the current folder or
        // one below it.
        if (!IsAbsolutePath(folder)) continue;
        folders += folder;
        folders += ';';
    }
    return folders;
}

}  // namespace

std::optional<std::string> FindProgramOnSearchPath(std::string_view name) {
    const std::string program(name);
    const std::string extensions = GetEnvironment("PATHEXT").value_or(kDefaultExtensions);
    const std::string folders = SearchFolders();
    for (const std::string& extension : SplitList(extensions)) {
        char found[kSearchBufferSize];
        const DWORD length =
            ::SearchPathA(folders.c_str(), program.c_str(), extension.c_str(), kSearchBufferSize, found, nullptr);
        // A name longer than the buffer counts as not found for this extension.
        if (length > 0 && length < kSearchBufferSize) return std::string(found, length);
    }
    return std::nullopt;
}

// Children inherit the console's code page; there is no locale to repair.
bool InheritedLocaleIsUtf8() { return true; }

}  // namespace platform
