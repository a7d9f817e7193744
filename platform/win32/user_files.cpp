/*
 * Picks the per-user base folder, makes folders that other ordinary accounts may not write to, and
 * opens files for reading without following a link at the final name. A folder that already exists
 * keeps its old security, so MakePrivateFolder opens the result and judges its type, owner and
 * access list through that one handle. Refusals come back as a PrivateProblem holding a fault and
 * the path, joined by an error where a system call failed.
 */
#include <aclapi.h>

#include "platform/environment.hpp"
#include "platform/path.hpp"
#include "platform/user_files_backend.hpp"
#include "platform/win32/owner_only_security.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform::user_files_backend {

using win32::LastError;
using win32::NativeFrom;
using win32::OwnerOnlySecurity;
using win32::UniqueHandle;

namespace {

PrivateProblem Problem(PrivateFault fault, const std::string& path) { return PrivateProblem{fault, path, {}}; }

// Reads the thread's last error when called, so another system call between the failure and this
// one can replace the code.
PrivateProblem SystemProblem(const char* what, const std::string& path) {
    return PrivateProblem{PrivateFault::System, path, Error{LastError(), std::string(what) + " " + path}};
}

// What lets someone put or replace a file in a folder, or change who may.
constexpr ACCESS_MASK kWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                     WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The folder's owner and access list, freed with the object.
class FolderSecurity {
public:
    // The owner and list pointers point into the descriptor, so that is the one block to free. If
    // the read fails, both questions below get the refusing answer: not owned, and writable by
    // others.
    explicit FolderSecurity(HANDLE folder) {
        read_ = ::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  &owner_, nullptr, &dacl_, nullptr, &descriptor_) == ERROR_SUCCESS;
    }
    ~FolderSecurity() { ::LocalFree(descriptor_); }
    FolderSecurity(const FolderSecurity&) = delete;
    FolderSecurity& operator=(const FolderSecurity&) = delete;

    bool OwnedBy(PSID user) const { return read_ && owner_ && user && ::EqualSid(owner_, user); }

    // Whether an entry that applies to the folder itself gives write rights
    // to anybody but the user, the system and the administrators (who may do
    // anything anyway). No list at all lets everybody in.
    bool OthersMayWrite(PSID user) const {
        // A null list differs from an empty one: with AceCount 0 the loop finds nothing and the
        // answer is false, as an empty list grants nobody access.
        if (!read_ || !dacl_) return true;
        for (DWORD index = 0; index < dacl_->AceCount; ++index) {
            void* entry = nullptr;
            if (!::GetAce(dacl_, index, &entry)) return true;
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            // A deny entry only takes rights away, so passing over it can make the answer stricter
            // but not looser. Inherit-only entries concern the folder's children.
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            // One shared bit is enough: list plus add-file rights (1 | 2 = 3) leave 2 here and
            // count as writing.
            if ((allowed->Mask & kWriteRights) == 0) continue;
            PSID sid = const_cast<DWORD*>(&allowed->SidStart);
            if (!Trusted(sid, user)) return true;
        }
        return false;
    }

private:
    static bool Trusted(PSID sid, PSID user) {
        if (user && ::EqualSid(sid, user)) return true;
        return ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
    }

    PSID owner_ = nullptr;
    PACL dacl_ = nullptr;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    bool read_ = false;
};

}  // namespace

// The kind of folder asked for makes no difference here; an unset or relative LOCALAPPDATA gives
// nullopt.
std::optional<std::string> BaseFolder(UserFolder /*which*/) {
    auto local = GetEnvironment("LOCALAPPDATA");
    if (local && IsAbsolutePath(*local)) return local;
    return std::nullopt;
}

PrivateProblem MakePrivateFolder(const std::string& path) {
    OwnerOnlySecurity security;
    if (!security.IsValid()) return SystemProblem("security for", path);
    // CreateDirectoryW makes one level only, so the parents must exist first.
    if (auto above = MakeFolders(std::string(FolderPart(path))); !above)
        return PrivateProblem{PrivateFault::System, path, above.error()};
    const auto wide = win32::WidePath(path);
    if (!wide) return SystemProblem("mkdir", path);
    if (!::CreateDirectoryW(wide->c_str(), security.Attributes()) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return SystemProblem("mkdir", path);
    // The folder itself, not what a link or junction under its name leads to.
    UniqueHandle folder(::CreateFileW(wide->c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.IsValid()) return SystemProblem("open folder", path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.Get(), &info)) return SystemProblem("stat", path);
    // ERROR_ALREADY_EXISTS also comes back when a plain file has the name. A junction carries the
    // directory attribute as well, hence the second test.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return Problem(PrivateFault::NotAFolder, path);
    const FolderSecurity folderSecurity(folder.Get());
    // An owner can rewrite the access list whatever it grants, so the list alone would not settle
    // the matter.
    if (!folderSecurity.OwnedBy(security.User())) return Problem(PrivateFault::OtherOwner, path);
    if (folderSecurity.OthersMayWrite(security.User())) return Problem(PrivateFault::OthersMayWrite, path);
    return {};
}

Private<File> OpenRegularFile(const std::string& path) {
    const auto wide = win32::WidePath(path);
    if (!wide) return {{}, SystemProblem("open", path)};
    UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsValid()) {
        // Kept in a variable because IsDirectory below may change the last error.
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {{}, Problem(PrivateFault::Missing, path)};
        // Without backup semantics CreateFileW refuses a directory with this same code, so the
        // extra question tells a folder from a file the user may not read.
        if (code == ERROR_ACCESS_DENIED && IsDirectory(path)) return {{}, Problem(PrivateFault::NotRegular, path)};
        return {{}, SystemProblem("open", path)};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The disk test turns away devices and pipes that open under a file name; failing to read the
    // attributes also counts as not regular.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return {{}, Problem(PrivateFault::NotRegular, path)};
    // Release gives the handle up to the File; otherwise the UniqueHandle would close it on
    // return.
    return {File(NativeFrom(file.Release())), {}};
}

}  // namespace platform::user_files_backend
