// The system's libsqlite3, linked in.
#include <sqlite3.h>

#include "platform/sqlite_backend.hpp"

namespace platform::sqlite_backend {

// The table hands out SQLite's own functions, so their raw codes meet these constants; a mismatch
// stops the build.
static_assert(kOk == SQLITE_OK && kBusy == SQLITE_BUSY && kRow == SQLITE_ROW && kDone == SQLITE_DONE);
static_assert(kNullType == SQLITE_NULL && kOpenReadOnly == SQLITE_OPEN_READONLY && kOpenNoMutex == SQLITE_OPEN_NOMUTEX);

const Api* Load() {
    // The entries are matched by position, so their order must follow the fields of Api.
    static constexpr Api kApi{
        &sqlite3_open_v2,      &sqlite3_close_v2,    &sqlite3_busy_timeout, &sqlite3_prepare_v2, &sqlite3_step,
        &sqlite3_reset,        &sqlite3_finalize,    &sqlite3_bind_text,    &sqlite3_bind_int64, &sqlite3_column_type,
        &sqlite3_column_int64, &sqlite3_column_blob, &sqlite3_column_bytes, &sqlite3_errmsg,
    };
    return &kApi;
}

// The path goes to SQLite unchanged.
std::string DatabaseFileName(const std::string& path) { return path; }

}  // namespace platform::sqlite_backend
