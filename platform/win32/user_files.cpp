#include <aclapi.h>

#include "platform/environment.hpp"
#include "platform/path.hpp"
#include "platform/user_files_backend.hpp"
#include "platform/win32/owner_only_security.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform::user_files_backend {

using win32::LastError;
using win32::NativeFrom;
using win32::OwnerOnlySecurity;
using win32::UniqueHandle;

namespace {

PrivateProblem Problem(PrivateFault fault, const std::string& path) { return PrivateProblem{fault, path, {}}; }

PrivateProblem SystemProblem(const char* what, const std::string& path) {
    return PrivateProblem{PrivateFault::System, path, Error{LastError(), std::string(what) + " " + path}};
}

// The folder's owner is the current user.
bool OwnedByUser(HANDLE folder, const OwnerOnlySecurity& security) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return false;
    const bool same = owner && security.User() && ::EqualSid(owner, security.User());
    ::LocalFree(descriptor);
    return same;
}

}  // namespace

std::optional<std::string> BaseFolder(UserFolder /*which*/) {
    auto local = GetEnvironment("LOCALAPPDATA");
    if (local && IsAbsolutePath(*local)) return local;
    return std::nullopt;
}

PrivateProblem MakePrivateFolder(const std::string& path) {
    OwnerOnlySecurity security;
    if (!security.IsValid()) return SystemProblem("security for", path);
    if (auto above = MakeFolders(std::string(FolderPart(path))); !above)
        return PrivateProblem{PrivateFault::System, path, above.error()};
    if (!::CreateDirectoryA(path.c_str(), security.Attributes()) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return SystemProblem("mkdir", path);
    // The folder itself, not what a link or junction under its name leads to.
    UniqueHandle folder(::CreateFileA(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.IsValid()) return SystemProblem("open folder", path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.Get(), &info)) return SystemProblem("stat", path);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return Problem(PrivateFault::NotAFolder, path);
    if (!OwnedByUser(folder.Get(), security)) return Problem(PrivateFault::OtherOwner, path);
    return {};
}

Private<File> OpenRegularFile(const std::string& path) {
    UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsValid()) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {{}, Problem(PrivateFault::Missing, path)};
        if (code == ERROR_ACCESS_DENIED && IsDirectory(path)) return {{}, Problem(PrivateFault::NotRegular, path)};
        return {{}, SystemProblem("open", path)};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return {{}, Problem(PrivateFault::NotRegular, path)};
    return {File(NativeFrom(file.Release())), {}};
}

}  // namespace platform::user_files_backend
