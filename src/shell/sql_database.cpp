#include "shell/sql_database.hpp"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "json/json_io.hpp"
#include "base/large_buffer.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

namespace quartela::shell {

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

[[noreturn]] void throw_sqlite_error(sqlite3* db) { throw SqlError(sqlite3_errmsg(db)); }

void run_pragma(sqlite3* db, const char* pragma) {
    if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) throw_sqlite_error(db);
}

// Prepares the one statement of `query`; refuses a query holding more than one.
Statement prepare_single(sqlite3* db, std::string_view query) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, query.data(), static_cast<int>(query.size()), &raw, &tail) !=
        SQLITE_OK) {
        throw_sqlite_error(db);
    }
    Statement statement(raw);
    const char* end = query.data() + query.size();
    if (tail != nullptr && tail < end) {
        // What follows the first statement must be nothing but blanks and comments.
        sqlite3_stmt* next = nullptr;
        int status = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, nullptr);
        Statement next_statement(next);
        if (status != SQLITE_OK || next != nullptr) {
            throw SqlError("only one SQL statement per call is supported");
        }
    }
    return statement;
}

// The value index a parameter takes: "?N" and "$N" name value N, any other takes its position.
std::size_t value_index_of(sqlite3_stmt* statement, int parameter) {
    const char* name = sqlite3_bind_parameter_name(statement, parameter);
    if (name != nullptr && (name[0] == '?' || name[0] == '$')) {
        std::string_view digits(name + 1);
        if (!digits.empty() && digits.size() < 10 &&
            std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
            return std::stoul(std::string(digits)) - 1;
        }
    }
    return static_cast<std::size_t>(parameter - 1);
}

void bind_value(sqlite3* db, sqlite3_stmt* statement, int parameter,
                const boost::json::value& value) {
    int status = SQLITE_OK;
    switch (value.kind()) {
    case boost::json::kind::null: status = sqlite3_bind_null(statement, parameter); break;
    case boost::json::kind::bool_:
        status = sqlite3_bind_int(statement, parameter, value.get_bool() ? 1 : 0);
        break;
    case boost::json::kind::int64:
        status = sqlite3_bind_int64(statement, parameter, value.get_int64());
        break;
    case boost::json::kind::uint64:
        if (value.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<sqlite3_int64>::max())) {
            status = sqlite3_bind_int64(statement, parameter,
                                        static_cast<sqlite3_int64>(value.get_uint64()));
        } else {
            status = sqlite3_bind_double(statement, parameter, static_cast<double>(value.get_uint64()));
        }
        break;
    case boost::json::kind::double_:
        status = sqlite3_bind_double(statement, parameter, value.get_double());
        break;
    case boost::json::kind::string: {
        // Bound in place: the value outlives the statement's run.
        const auto& text = value.get_string();
        status = sqlite3_bind_text64(statement, parameter, text.data(), text.size(),
                                     SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
    case boost::json::kind::array:
    case boost::json::kind::object: {
        std::string text = boost::json::serialize(value);
        status = sqlite3_bind_text64(statement, parameter, text.data(), text.size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    if (status != SQLITE_OK) throw_sqlite_error(db);
}

void check_value_count(std::size_t used, std::size_t given) {
    if (used != given) {
        throw SqlError("wrong number of values: the statement takes " + std::to_string(used) +
                       ", " + std::to_string(given) + " given");
    }
}

void bind_values(sqlite3* db, sqlite3_stmt* statement, const boost::json::array& values) {
    const int parameters = sqlite3_bind_parameter_count(statement);
    std::size_t used = 0;
    for (int parameter = 1; parameter <= parameters; ++parameter) {
        used = std::max(used, value_index_of(statement, parameter) + 1);
    }
    check_value_count(used, values.size());
    for (int parameter = 1; parameter <= parameters; ++parameter) {
        bind_value(db, statement, parameter, values[value_index_of(statement, parameter)]);
    }
}

// A column that is not text (texts are written straight into the reply by append_row).
boost::json::value column_value(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        boost::json::array list;
        list.reserve(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) list.emplace_back(static_cast<std::int64_t>(bytes[i]));
        return list;
    }
    default: return nullptr;
    }
}

// A row's members: each column name once, where it first appears, with the value of its last
// column of that name (as an object keyed by column name takes them).
struct RowMember {
    std::string name;
    int column;
};

std::vector<RowMember> row_members(sqlite3_stmt* statement) {
    std::vector<RowMember> members;
    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
        std::string name = sqlite3_column_name(statement, column);
        auto same = std::ranges::find(members, name, &RowMember::name);
        if (same != members.end()) same->column = column;
        else members.push_back({std::move(name), column});
    }
    return members;
}

// Texts are written straight from SQLite's buffer into the reply, which grows once to fit them.
void append_row(sqlite3_stmt* statement, const std::vector<RowMember>& members, std::string& out) {
    std::size_t text_bytes = 0;
    for (const auto& member : members) {
        if (sqlite3_column_type(statement, member.column) == SQLITE_TEXT) {
            text_bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, member.column));
        }
    }
    if (text_bytes > out.capacity() - out.size()) base::reserve_large(out, out.size() + text_bytes + text_bytes / 16 + 4096);
    out += '{';
    for (const auto& member : members) {
        if (out.back() != '{') out += ',';
        json::write_string(member.name, out);
        out += ':';
        if (sqlite3_column_type(statement, member.column) == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, member.column));
            json::write_string(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, member.column))), out);
        } else {
            out += boost::json::serialize(column_value(statement, member.column));
        }
    }
    out += '}';
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) {
    const bool in_memory = file == ":memory:";
    std::error_code ignored;
    const bool is_new = in_memory || !std::filesystem::exists(file, ignored) ||
                        std::filesystem::file_size(file, ignored) == 0;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqlError(message);
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        if (is_new && !in_memory) run_pragma(db_, "PRAGMA journal_mode=WAL");
        run_pragma(db_, "PRAGMA foreign_keys=ON");
        // In place of the automatic checkpoint, which runs inside the commit (checkpoint_if_due).
        sqlite3_wal_hook(db_, &SqliteDatabase::on_wal_commit, this);
    } catch (...) {
        sqlite3_close_v2(db_);
        throw;
    }
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(db_); }

namespace {
// The log size at which SQLite's automatic checkpoint runs (its default).
constexpr int kCheckpointPages = 1000;
}  // namespace

int SqliteDatabase::on_wal_commit(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) static_cast<SqliteDatabase*>(self)->checkpoint_due_ = true;
    return SQLITE_OK;
}

void SqliteDatabase::checkpoint_if_due() {
    if (!checkpoint_due_) return;
    checkpoint_due_ = false;
    // Once everything is copied the log is cut to nothing: a save of a large document would
    // otherwise keep a log of twice its size beside the database (the old value's pages are
    // zeroed through the log, SQLite being built with secure delete here). Without a busy
    // handler nothing waits: when a reader still needs the log, the copy goes as far as it can
    // and the rest is left to the next checkpoint, as with the automatic one.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

std::string SqliteDatabase::execute(std::string_view query, const boost::json::array& values) {
    Statement statement = prepare_single(db_, query);
    sqlite3_int64 changed = 0;
    if (statement) {
        bind_values(db_, statement.get(), values);
        const sqlite3_int64 total_before = sqlite3_total_changes64(db_);
        int status;
        while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {}
        if (status != SQLITE_DONE) throw_sqlite_error(db_);
        // sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE; it belongs to
        // this statement only when the statement changed something.
        if (sqlite3_total_changes64(db_) != total_before) changed = sqlite3_changes64(db_);
    } else {
        check_value_count(0, values.size());  // blanks and comments only: nothing to run
    }
    boost::json::array reply{changed, sqlite3_last_insert_rowid(db_)};
    return boost::json::serialize(reply);
}

std::string SqliteDatabase::select(std::string_view query, const boost::json::array& values) {
    Statement statement = prepare_single(db_, query);
    std::string rows = "[";
    if (statement) {
        bind_values(db_, statement.get(), values);
        const auto columns = row_members(statement.get());
        int status;
        while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
            if (rows.size() > 1) rows += ',';
            append_row(statement.get(), columns, rows);
        }
        if (status != SQLITE_DONE) throw_sqlite_error(db_);
    } else {
        check_value_count(0, values.size());  // blanks and comments only: nothing to run
    }
    rows += ']';
    return rows;
}

}  // namespace quartela::shell
