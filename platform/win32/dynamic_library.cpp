/*
 * Finds or loads DLLs and looks up their exported symbols. FindLoadedLibrary and LoadLibraryFile
 * give a LibraryRef, while OwnedLibrary::Open gives an object that frees its module when it is
 * destroyed or assigned over. Both ways of loading go through Load, and both kinds of lookup
 * through EntryPoint. A pointer taken from an OwnedLibrary must not be used once that object is
 * gone, since the module may be unmapped.
 */
#include <utility>

#include "platform/dynamic_library.hpp"
#include "platform/path.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

static HMODULE ModuleFrom(void* handle) { return static_cast<HMODULE>(handle); }

static void* EntryPoint(void* handle, const char* name) {
    // FindLoadedLibrary wraps a null handle when the library is not loaded, so a lookup there
    // gives null too.
    if (!handle) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(ModuleFrom(handle), name));
}

void* LibraryRef::Symbol(const char* name) const { return EntryPoint(handle_, name); }

LibraryRef FindLoadedLibrary(const std::string& name) {
    // No reference is taken; the plugin never unloads these libraries anyway.
    return LibraryRef(::GetModuleHandleA(name.c_str()));
}

static bool HasFolder(const std::string& path) {
    for (char c : path)
        if (IsPathSeparator(c) || c == ':') return true;
    return false;
}

// With a folder, the library's own dependencies are looked up beside it first;
// the altered search order is only defined for such names.
static HMODULE Load(const std::string& path) {
    const DWORD flags = HasFolder(path) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    return ::LoadLibraryExA(path.c_str(), nullptr, flags);
}

Result<LibraryRef> LoadLibraryFile(const std::string& path) {
    HMODULE module = Load(path);
    // Braced initializers run left to right: the error code is read before the string is built.
    if (!module) return Error{win32::LastError(), "load " + path};
    return LibraryRef(module);
}

OwnedLibrary::~OwnedLibrary() {
    if (handle_) ::FreeLibrary(ModuleFrom(handle_));
}

OwnedLibrary::OwnedLibrary(OwnedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

OwnedLibrary& OwnedLibrary::operator=(OwnedLibrary&& other) noexcept {
    if (this != &other) {
        // Without the self-check, this would free the module the object still holds.
        if (handle_) ::FreeLibrary(ModuleFrom(handle_));
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Result<OwnedLibrary> OwnedLibrary::Open(const std::string& path) {
    HMODULE module = Load(path);
    if (!module) return Error{win32::LastError(), "load " + path};
    return OwnedLibrary(module);
}

void* OwnedLibrary::Symbol(const char* name) const { return EntryPoint(handle_, name); }

}  // namespace platform
