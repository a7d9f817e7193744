// The SQLite entry points the database reader (sqlite_common.cpp) uses, as
// each system's backend provides them. Internal to platform/.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sqlite_backend {

// SQLite's own values of the codes and flags used.
inline constexpr int kOk = 0;
inline constexpr int kBusy = 5;
inline constexpr int kRow = 100;
inline constexpr int kDone = 101;
inline constexpr int kNullType = 5;
inline constexpr int kOpenReadOnly = 0x00000001;
inline constexpr int kOpenNoMutex = 0x00008000;

struct Api {
    int (*open)(const char* name, sqlite3** database, int flags, const char* vfs);
    int (*close)(sqlite3* database);
    int (*busyTimeout)(sqlite3* database, int milliseconds);
    int (*prepare)(sqlite3* database, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail);
    int (*step)(sqlite3_stmt* statement);
    int (*reset)(sqlite3_stmt* statement);
    int (*finalize)(sqlite3_stmt* statement);
    int (*bindText)(sqlite3_stmt* statement, int index, const char* text, int bytes, void (*destructor)(void*));
    int (*bindInteger)(sqlite3_stmt* statement, int index, long long value);
    int (*columnType)(sqlite3_stmt* statement, int column);
    long long (*columnInteger)(sqlite3_stmt* statement, int column);
    const void* (*columnBlob)(sqlite3_stmt* statement, int column);
    int (*columnBytes)(sqlite3_stmt* statement, int column);
    const char* (*errorMessage)(sqlite3* database);
};

// The system's SQLite, or nullptr where it has none.
const Api* Load();

// A path in the form SQLite opens: UTF-8.
std::string DatabaseFileName(const std::string& path);

}  // namespace platform::sqlite_backend
