/*
 * Opens shared libraries through the dynamic loader and looks up symbols in them. The two kinds of
 * handle differ in lifetime: OwnedLibrary closes its library when destroyed or assigned over,
 * while nothing here closes what a LibraryRef holds.
 */
#include <dlfcn.h>

#include <cerrno>
#include <utility>

#include "platform/dynamic_library.hpp"

namespace platform {

void* LibraryRef::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

LibraryRef FindLoadedLibrary(const std::string& name) {
    // RTLD_NOLOAD hands out a reference to an already loaded library only. The
    // reference is kept: these libraries stay loaded for the plugin's life.
    return LibraryRef(::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

// Call it straight after the failed dlopen, since dlerror describes the latest failure and clears
// it. The loader gives a text but no error number, so the code is ENOENT whatever the reason.
static Error DlError(const std::string& what) {
    const char* reason = ::dlerror();
    return Error{ENOENT, what + (reason ? std::string(" (") + reason + ")" : std::string())};
}

Result<LibraryRef> LoadLibraryFile(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return DlError("load " + path);
    return LibraryRef(handle);
}

OwnedLibrary::~OwnedLibrary() {
    if (handle_) ::dlclose(handle_);
}

OwnedLibrary::OwnedLibrary(OwnedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

OwnedLibrary& OwnedLibrary::operator=(OwnedLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_) ::dlclose(handle_);
        // Emptying the source leaves one owner, so the library is closed once.
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Result<OwnedLibrary> OwnedLibrary::Open(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return DlError("load " + path);
    return OwnedLibrary(handle);
}

// Addresses from here are no longer valid once the owner has closed the library.
void* OwnedLibrary::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

}  // namespace platform
