// Dynamic libraries.
#pragma once

#include <string>

#include "platform/result.hpp"

namespace platform {

// A library handle that is never unloaded (the plugin keeps its Subversion
// libraries for as long as it is loaded).
class LibraryRef {
public:
    LibraryRef() = default;
    explicit LibraryRef(void* handle) : handle_(handle) {}
    explicit operator bool() const { return handle_ != nullptr; }
    // nullptr when the library has no such entry point.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

// The library when it is already loaded into the process, else empty.
LibraryRef FindLoadedLibrary(const std::string& name);

// Loads a library; a name with a folder is loaded from there (with its
// dependencies looked up beside it on Windows), a bare name by the system's search.
Result<LibraryRef> LoadLibraryFile(const std::string& path);

// A library that is unloaded when the object goes: what hosts hold plugins with.
class OwnedLibrary {
public:
    OwnedLibrary() = default;
    ~OwnedLibrary();
    OwnedLibrary(OwnedLibrary&& other) noexcept;
    OwnedLibrary& operator=(OwnedLibrary&& other) noexcept;
    OwnedLibrary(const OwnedLibrary&) = delete;
    OwnedLibrary& operator=(const OwnedLibrary&) = delete;

    // Loads with immediate binding and local symbols.
    static Result<OwnedLibrary> Open(const std::string& path);
    void* Symbol(const char* name) const;

private:
    explicit OwnedLibrary(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

}  // namespace platform
