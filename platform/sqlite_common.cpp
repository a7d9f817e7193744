/*
 * Reads an SQLite database through the table of function pointers the backend supplies. An opened
 * connection prepares statements; the caller binds values, steps to a row and reads its columns
 * before stepping on. Connection and statement each own one SQLite handle, which a move takes over
 * and leaves null in the source, so that it is released once. They share one heap flag that a
 * failed prepare or step sets, telling whether a lock was the cause. The connection deletes that
 * flag when it closes, so its statements must not be stepped afterwards.
 */
#include <utility>

#include "platform/sqlite_backend.hpp"
#include "platform/sqlite_database.hpp"

namespace platform {

namespace {

Error DatabaseError(const sqlite_backend::Api* api, sqlite3* database, std::string_view what) {
    std::string text(what);
    if (database) text += std::string(": ") + api->errorMessage(database);
    return Error{0, text};
}

}  // namespace

Statement::~Statement() {
    if (statement_) api_->finalize(statement_);
}

Statement::Statement(Statement&& other) noexcept
    : api_(other.api_),
      database_(other.database_),
      statement_(std::exchange(other.statement_, nullptr)),
      busy_(other.busy_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (statement_) api_->finalize(statement_);
        api_ = other.api_;
        database_ = other.database_;
        statement_ = std::exchange(other.statement_, nullptr);
        busy_ = other.busy_;
    }
    return *this;
}

void Statement::Bind(int index, std::string_view text) {
    api_->bindText(statement_, index, text.data(), static_cast<int>(text.size()), nullptr);
}

void Statement::Bind(int index, std::int64_t value) { api_->bindInteger(statement_, index, value); }

// The busy flag changes only on failure, so a later success leaves it as it was. The low byte of
// an extended code is its primary code: 261 & 0xFF is 5, which counts as busy.
Result<bool> Statement::Step() {
    const int code = api_->step(statement_);
    if (code == sqlite_backend::kRow) return true;
    if (code == sqlite_backend::kDone) return false;
    *busy_ = (code & 0xFF) == sqlite_backend::kBusy;
    return DatabaseError(api_, database_, "read the database");
}

void Statement::Reset() { api_->reset(statement_); }

bool Statement::IsNull(int column) const { return api_->columnType(statement_, column) == sqlite_backend::kNullType; }

std::int64_t Statement::Integer(int column) const { return api_->columnInteger(statement_, column); }

std::string_view Statement::Text(int column) const {
    // The pointer is fetched before the size, since fetching it may convert the value and so
    // change its length. NULL and an empty value both come back as an empty view; IsNull tells
    // them apart.
    const void* data = api_->columnBlob(statement_, column);
    const int bytes = api_->columnBytes(statement_, column);
    if (!data || bytes <= 0) return {};
    return {static_cast<const char*>(data), static_cast<std::size_t>(bytes)};
}

Database::~Database() { Close(); }

Database::Database(Database&& other) noexcept
    : api_(other.api_),
      database_(std::exchange(other.database_, nullptr)),
      busy_(std::exchange(other.busy_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        api_ = other.api_;
        database_ = std::exchange(other.database_, nullptr);
        busy_ = std::exchange(other.busy_, nullptr);
    }
    return *this;
}

void Database::Close() {
    if (database_) api_->close(database_);
    // Cleared so that a second call, such as the destructor's after a move assignment, does
    // nothing.
    database_ = nullptr;
    delete busy_;
    busy_ = nullptr;
}

bool Database::Available() { return sqlite_backend::Load() != nullptr; }

Result<Database> Database::OpenReadOnly(const std::string& path, std::chrono::milliseconds busyTimeout) {
    const sqlite_backend::Api* api = sqlite_backend::Load();
    if (!api) return Error{0, "this system has no SQLite"};
    sqlite3* handle = nullptr;
    const std::string name = sqlite_backend::DatabaseFileName(path);
    const int code =
        api->open(name.c_str(), &handle, sqlite_backend::kOpenReadOnly | sqlite_backend::kOpenNoMutex, nullptr);
    if (code != sqlite_backend::kOk) {
        // SQLite may hand back a handle even when the open fails. It holds the error message, so
        // the text is taken before the handle is closed.
        Error error = DatabaseError(api, handle, "open " + path);
        if (handle) api->close(handle);
        return error;
    }
    api->busyTimeout(handle, static_cast<int>(busyTimeout.count()));
    Database database;
    database.api_ = api;
    database.database_ = handle;
    database.busy_ = new bool(false);
    return database;
}

Result<Statement> Database::Prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    const int code = api_->prepare(database_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (code != sqlite_backend::kOk) {
        *busy_ = (code & 0xFF) == sqlite_backend::kBusy;
        if (statement) api_->finalize(statement);
        return DatabaseError(api_, database_, "read the database");
    }
    return Statement(api_, database_, statement, busy_);
}

// Steps once and takes a row or the end alike as success. The local statement is finalized on
// return, so nothing stays pending on the connection.
Result<void> Database::Execute(std::string_view sql) {
    auto statement = Prepare(sql);
    if (!statement) return statement.error();
    auto step = statement->Step();
    if (!step) return step.error();
    return {};
}

}  // namespace platform
