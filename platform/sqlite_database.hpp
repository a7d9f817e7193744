// Reading an SQLite database that another process writes: opened read-only,
// never written, and never waited on for more than a short while.
//
//   auto database = Database::OpenReadOnly(path, std::chrono::milliseconds(100));
//   auto read = database->Prepare("SELECT name FROM t WHERE id = ?1");
//   read->Bind(1, 42);
//   while (auto row = read->Step(); row && *row) use(read->Text(0));
//
// The system's SQLite is used where it has one (on Windows loaded at run
// time from the system folder); without one, Available() says so and every
// open fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

namespace sqlite_backend {
struct Api;
}

class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The text must stay as it is until the statement is reset or stepped
    // to its end.
    void Bind(int index, std::string_view text);
    void Bind(int index, std::int64_t value);
    // true: a row is there to read; false: no more rows.
    Result<bool> Step();
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Integer(int column) const;
    // Text or blob; valid until the next Step or Reset.
    std::string_view Text(int column) const;

private:
    friend class Database;
    Statement(const sqlite_backend::Api* api, sqlite3* database, sqlite3_stmt* statement, bool* busy)
        : api_(api), database_(database), statement_(statement), busy_(busy) {}

    const sqlite_backend::Api* api_ = nullptr;
    sqlite3* database_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    bool* busy_ = nullptr;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Whether this system has an SQLite to read with.
    static bool Available();
    // Opens an existing database file for reading only: it is never created,
    // written or changed in its journal form. A lock another connection holds
    // is waited for at most busyTimeout. A journal left by a writer that died
    // (which only a writer may roll back) makes the first read fail.
    static Result<Database> OpenReadOnly(const std::string& path, std::chrono::milliseconds busyTimeout);

    Result<Statement> Prepare(std::string_view sql);
    // A statement without rows (BEGIN, COMMIT).
    Result<void> Execute(std::string_view sql);
    // The last failure came from another connection holding the database
    // past the busy timeout.
    bool WasBusy() const { return *busy_; }

private:
    void Close();

    const sqlite_backend::Api* api_ = nullptr;
    sqlite3* database_ = nullptr;
    // On the heap, so that statements keep reaching it when the database moves.
    bool* busy_ = nullptr;
};

}  // namespace platform
