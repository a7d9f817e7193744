// The one place the backend includes <windows.h>, with the settings every
// backend file needs.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> maps this name to ReplaceFileA; platform/files.hpp declares a
// function of its own under it.
#undef ReplaceFile

#include <cstdint>
#include <utility>

namespace platform::win32 {

// A kernel handle closed when the object goes. Both null and
// INVALID_HANDLE_VALUE mean "none", as Windows functions return either.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    bool IsValid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    HANDLE Release() { return std::exchange(handle_, nullptr); }
    void Reset() noexcept {
        if (IsValid()) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// A search of FindFirstFile, closed with FindClose when the object goes.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

inline HANDLE HandleFrom(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }
inline std::intptr_t NativeFrom(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// GetLastError() as the int that Error carries.
inline int LastError() { return static_cast<int>(::GetLastError()); }

}  // namespace platform::win32
