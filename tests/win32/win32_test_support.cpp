#include "tests/win32/win32_test_support.hpp"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/result.hpp"

namespace quibel::win32test {

std::string WindowsPath(std::string_view buildPath) {
    std::string path(buildPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    // "/build/x.dll" becomes "Z:\build\x.dll"; "C:/build/x.dll" only has its slashes turned.
    if (!path.empty() && path.front() == '\\') path = "Z:" + path;
    return path;
}

std::string PluginPath() { return WindowsPath(QUIBEL_WIN32_TEST_PLUGIN); }
std::string HelperPath() { return WindowsPath(QUIBEL_WIN32_TEST_HELPER); }

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
    // The C runtime keeps a copy of its own for getenv and passes changes on
    // to the process environment, which children inherit and the plugin
    // reads. "NAME=" removes the variable from both.
    std::string assignment = name + "=" + value.value_or("");
    // Has to come before the call below: for an empty value it removes the variable, which is then
    // defined again as empty.
    _putenv(assignment.c_str());
    // Only the process environment can hold a variable defined empty.
    if (value && value->empty()) ::SetEnvironmentVariableA(name.c_str(), "");
}

// previous_ is read through name_, which is declared first and so already set; the parameter has
// been moved from by then.
ScopedVariable::ScopedVariable(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), previous_(platform::GetEnvironment(name_.c_str())) {
    SetVariable(name_, value);
}

ScopedVariable::~ScopedVariable() { SetVariable(name_, previous_); }

TemporaryFolder::TemporaryFolder() {
    char base[MAX_PATH];
    const DWORD length = ::GetTempPathA(MAX_PATH, base);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small.
    if (length == 0 || length >= MAX_PATH) throw std::runtime_error("GetTempPath failed");
    auto created = platform::CreateUniqueFile(base, "qbtest");
    if (!created) throw std::runtime_error(created.error().Describe());
    // The unique file reserves the name; the folder takes it over.
    path_ = created.value() + ".d";
    (void)platform::RemoveFile(created.value());
    if (!platform::MakeFolder(path_)) throw std::runtime_error("cannot create " + path_);
}

namespace {

std::wstring Wide(const std::string& text) {
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    wide.pop_back();  // the terminating NUL
    return wide;
}

// The extended form of an absolute path: beyond MAX_PATH the only one the
// system takes, and only in its wide functions.
std::wstring ExtendedForm(const std::string& path) { return Wide("\\\\?\\" + path); }

// The form the wide functions take the path in, whatever its length.
std::wstring SystemPath(const std::string& path) { return path.size() < MAX_PATH ? Wide(path) : ExtendedForm(path); }

// A handle on a new file of that name, replacing one that was there.
bool WriteNewFile(const std::wstring& path, std::string_view bytes) {
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL wrote = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return ::CloseHandle(file) && wrote && written == bytes.size();
}

// A link to a folder goes as a link: what it points to stays.
void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring_view name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring inside = path + L"\\" + found.cFileName;
            const DWORD attributes = found.dwFileAttributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(inside);
            } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                ::RemoveDirectoryW(inside.c_str());
            } else {
                ::SetFileAttributesW(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(inside.c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace

TemporaryFolder::~TemporaryFolder() { RemoveTree(ExtendedForm(path_)); }

std::string TemporaryFolder::File(std::string_view name) const { return platform::JoinPath(path_, name); }

std::string TemporaryFolder::Listing() const {
    std::vector<std::string> names;
    // A folder that cannot be listed gives the same empty text as an empty one.
    if (auto entries = platform::ListFolder(path_))
        for (const auto& entry : entries.value()) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names) text += name + "\n";
    return text;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    if (!WriteNewFile(SystemPath(path), bytes)) throw std::runtime_error("cannot write " + path);
}

platform::ChildCommand HelperCommand(std::string_view extraCommandLine) {
    platform::ChildCommand command;
    command.program = HelperPath();
    command.commandLine = "qbhelper";
    // The extra text must bring its own leading blank, or it would run into the program's name.
    command.commandLine += extraCommandLine;
    return command;
}

std::vector<std::string> SplitAtNul(const std::string& bytes) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty parts are kept and bytes after the last NUL are dropped: "a", NUL, NUL, "b" gives "a"
    // and "".
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(bytes.substr(start, end - start));
    return parts;
}

bool MakeFolderOfAnyLength(const std::string& path) {
    return ::CreateDirectoryW(ExtendedForm(path).c_str(), nullptr) != 0;
}

std::string MakeDeepFolder(const std::string& root, std::size_t length, const std::string& step) {
    std::string deep = root;
    while (deep.size() < length) {
        deep += "\\" + step;
        if (!MakeFolderOfAnyLength(deep)) return "";
    }
    return deep;
}

bool MakeFileNamed(const std::string& folder, std::wstring_view name) {
    return WriteNewFile(ExtendedForm(folder) + L"\\" + std::wstring(name), {});
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION info[2]{};
    for (int i = 0; i < 2; ++i) {
        const std::string& path = i == 0 ? a : b;
        const std::wstring wide = SystemPath(path);
        // Backup semantics open a folder too.
        const HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const BOOL described = ::GetFileInformationByHandle(file, &info[i]);
        ::CloseHandle(file);
        if (!described) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string NoSuchFileText() { return platform::SystemErrorText(ERROR_FILE_NOT_FOUND); }

bool MakeFolderEverybodyMayWrite(const std::string& path) {
    BYTE everybody[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof everybody;
    if (!::CreateWellKnownSid(WinWorldSid, nullptr, everybody, &sidSize)) return false;
    std::vector<BYTE> list(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + sidSize);
    auto* acl = reinterpret_cast<PACL>(list.data());
    if (!::InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION)) return false;
    if (!::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, everybody)) return false;
    // Set after the folder is made: wine keeps no list given at creation.
    if (!::CreateDirectoryA(path.c_str(), nullptr)) return false;
    return ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                   nullptr, acl, nullptr) == ERROR_SUCCESS;
}

}  // namespace quibel::win32test
