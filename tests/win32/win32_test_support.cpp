#include "tests/win32/win32_test_support.hpp"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/folder_removal.hpp"
#include "platform/path.hpp"

namespace quibel::win32test {

std::string WindowsPath(std::string_view buildPath) {
    std::string path(buildPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    if (!path.empty() && path.front() == '\\') path = "Z:" + path;
    return path;
}

std::string PluginPath() { return WindowsPath(QUIBEL_WIN32_TEST_PLUGIN); }
std::string HelperPath() { return WindowsPath(QUIBEL_WIN32_TEST_HELPER); }

std::string HelperPattern(std::size_t count) {
    static constexpr char kPattern[] = "0123456789abcdefghijklmnopqrstuvwxyz\n";
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = kPattern[i % (sizeof kPattern - 1)];
    return bytes;
}

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
    // The C runtime keeps a copy of its own for getenv and passes changes on
    // to the process environment, which children inherit and the plugin
    // reads. "NAME=" removes the variable from both.
    std::string assignment = name + "=" + value.value_or("");
    _putenv(assignment.c_str());
    // Only the process environment can hold a variable defined empty.
    if (value && value->empty()) ::SetEnvironmentVariableA(name.c_str(), "");
}

ScopedVariable::ScopedVariable(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), previous_(platform::GetEnvironment(name_.c_str())) {
    SetVariable(name_, value);
}

ScopedVariable::~ScopedVariable() { SetVariable(name_, previous_); }

TemporaryFolder::TemporaryFolder() {
    char base[MAX_PATH];
    const DWORD length = ::GetTempPathA(MAX_PATH, base);
    if (length == 0 || length >= MAX_PATH) throw std::runtime_error("GetTempPath failed");
    auto created = platform::CreateUniqueFile(base, "qbtest");
    if (!created) throw std::runtime_error(created.error().Describe());
    // The unique file reserves the name; the folder takes it over.
    path_ = created.value() + ".d";
    (void)platform::RemoveFile(created.value());
    if (!platform::MakeFolder(path_)) throw std::runtime_error("cannot create " + path_);
}

static void RemoveTree(const std::string& path) {
    auto entries = platform::ListFolder(path);
    if (entries) {
        for (const auto& entry : entries.value()) {
            const std::string inside = platform::JoinPath(path, entry.name);
            if (entry.status.isDirectory) {
                RemoveTree(inside);
            } else {
                ::SetFileAttributesA(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
                (void)platform::RemoveFile(inside);
            }
        }
    }
    (void)platform::RemoveEmptyFolder(path);
}

TemporaryFolder::~TemporaryFolder() { RemoveTree(path_); }

std::string TemporaryFolder::File(std::string_view name) const { return platform::JoinPath(path_, name); }

std::string TemporaryFolder::Listing() const {
    std::vector<std::string> names;
    if (auto entries = platform::ListFolder(path_))
        for (const auto& entry : entries.value()) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names) text += name + "\n";
    return text;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

platform::ChildCommand HelperCommand(std::string_view extraCommandLine) {
    platform::ChildCommand command;
    command.program = HelperPath();
    command.commandLine = "qbhelper";
    command.commandLine += extraCommandLine;
    return command;
}

std::vector<std::string> SplitAtNul(const std::string& bytes) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(bytes.substr(start, end - start));
    return parts;
}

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
