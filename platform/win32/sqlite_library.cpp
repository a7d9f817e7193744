// The system's winsqlite3.dll, loaded from the system folder the first time a
// database is opened. mingw-w64 has no import library for it, and a system
// without it (older Windows, wine) lists through svn instead.
#include <mutex>
#include <utility>

#include "platform/sqlite_backend.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform::sqlite_backend {

namespace {

template <typename Function>
bool Find(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return function != nullptr;
}

// The library stays loaded for the plugin's life: the entry points are kept.
bool LoadInto(Api& api) {
    HMODULE module = ::LoadLibraryExA("winsqlite3.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return false;
    return Find(module, "sqlite3_open_v2", api.open) && Find(module, "sqlite3_close_v2", api.close) &&
           Find(module, "sqlite3_busy_timeout", api.busyTimeout) && Find(module, "sqlite3_prepare_v2", api.prepare) &&
           Find(module, "sqlite3_step", api.step) && Find(module, "sqlite3_reset", api.reset) &&
           Find(module, "sqlite3_finalize", api.finalize) && Find(module, "sqlite3_bind_text", api.bindText) &&
           Find(module, "sqlite3_bind_int64", api.bindInteger) && Find(module, "sqlite3_column_type", api.columnType) &&
           Find(module, "sqlite3_column_int64", api.columnInteger) &&
           Find(module, "sqlite3_column_blob", api.columnBlob) &&
           Find(module, "sqlite3_column_bytes", api.columnBytes) && Find(module, "sqlite3_errmsg", api.errorMessage);
}

}  // namespace

const Api* Load() {
    static Api api{};
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] { loaded = LoadInto(api); });
    return loaded ? &api : nullptr;
}

std::string DatabaseFileName(const std::string& path) {
    const auto wide = win32::WideFrom(path);
    auto converted = wide ? win32::TextFrom(*wide, CP_UTF8) : std::nullopt;
    return converted ? std::move(*converted) : path;
}

}  // namespace platform::sqlite_backend
