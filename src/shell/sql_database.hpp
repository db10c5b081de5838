// One SQLite connection used from one thread: opening with the program's settings, and the
// execute and select forms of the SQL plugin with their JSON replies.
#pragma once

#include <boost/json/array.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace quartela::shell {

// A failure reported by SQLite; the text is SQLite's own message (or ours for misuse).
class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteDatabase {
public:
    // Opens `file`, creating an empty database when it is missing (":memory:" opens a private
    // in-memory database). A database created here is switched to write-ahead logging; every
    // connection enforces foreign keys.
    explicit SqliteDatabase(const std::filesystem::path& file);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Each runs exactly one statement: a query holding a second statement is refused whole
    // before anything runs. `values` are bound by position: "?" takes the next value, "?N" and
    // "$N" take value N (from 1); there must be exactly as many values as the statement uses.

    // Gives the compact JSON pair [rows changed by this statement, last inserted row id].
    std::string execute(std::string_view query, const boost::json::array& values);
    // Gives the rows as a compact JSON list of objects keyed by column name, in column order.
    std::string select(std::string_view query, const boost::json::array& values);

    // Copies the write-ahead log back into the database file once the log holds as many pages
    // as SQLite's own automatic checkpoint waits for, then cuts the log to nothing. The commits
    // themselves leave it to this call, so that a caller can answer a statement before the copy
    // (a whole document of hundreds of MB written again) is made; what is committed is in the
    // log either way.
    void checkpoint_if_due();

private:
    static int on_wal_commit(void* self, sqlite3* db, const char* schema, int pages);

    sqlite3* db_ = nullptr;
    bool checkpoint_due_ = false;
};

}  // namespace quartela::shell
