/*
 * Serves the plugin's load, execute, select and close commands through SQLite connections, one per
 * database name, each run by a worker thread of its own. load turns the name into a file under the
 * data folder and creates or reuses a Connection in the name-keyed map under the plugin mutex.
 * execute and select look the connection up and post a job that runs the statement and answers the
 * responder from the worker thread. Jobs of one connection run in posting order, so a load's
 * answer comes before any statement posted after it. close takes connections out of the map and
 * drops them on the blocking executor, where each destructor drains its queue and joins its
 * thread.
 */
#include "shell/sql_plugin.hpp"

#include "base/os_error.hpp"
#include "shell/plugin_support.hpp"
#include "shell/sql_database.hpp"

#include <boost/asio/post.hpp>
#include <boost/json/serialize.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quartela::shell {

namespace {

const std::string kPluginName = "sql";
constexpr std::string_view kScheme = "sqlite:";

}  // namespace

std::filesystem::path sql_database_file(const std::filesystem::path& app_data, const std::string& db) {
    // Declared to return a path so that each check can write "return refuse();", but it always
    // throws.
    auto refuse = [&db]() -> std::filesystem::path {
        throw std::invalid_argument("invalid database name \"" + db +
                                    "\": expected \"sqlite:\" followed by a file name inside the "
                                    "application data folder");
    };
    // Example: "sqlite:notes/a.db" passes with name "notes/a.db"; "file:a.db" is refused.
    if (!db.starts_with(kScheme)) return refuse();
    const std::string name = db.substr(kScheme.size());
    // Returned bare, not joined to app_data, so the database opens in memory and Connection::open
    // makes no folders for it.
    if (name == ":memory:") return name;
    const std::filesystem::path relative(name);
    // Refused: an empty name, an embedded NUL (a C path would end there), an absolute name such as
    // "/x.db" (it has a root) and a name ending in a separator such as "dir/" (no file name).
    if (name.empty() || name.find('\0') != std::string::npos || relative.has_root_path() ||
        !relative.has_filename()) {
        return refuse();
    }
    // Every component is checked, so "a/../../x.db" is refused although it has no root.
    for (const auto& part : relative) {
        if (part == "..") return refuse();
    }
    return app_data / relative;
}

// One database and its worker thread. The worker opens the database, then runs the jobs in the
// order they were posted; destruction lets it finish the queue, closes the database and joins.
class SqlPlugin::Connection {
public:
    // What a job sees: the open database, or the reason it could not be opened.
    struct Session {
        // Empty when the open failed; each job checks it before use.
        std::optional<SqliteDatabase> database;
        std::string open_error;
    };
    using Job = std::function<void(Session&)>;

    // The lambda holds its own copy of `file`, since the constructor's parameter is gone before
    // run may read it.
    explicit Connection(std::filesystem::path file) : worker_([this, file] { run(file); }) {}

    // Setting stopping_ under the lock before notifying keeps the worker from missing the wake-up
    // between its check and its wait.
    ~Connection() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }

    void post(Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    bool open_failed() const { return open_failed_.load(); }

private:
    // The session lives on this thread's stack, so the database is opened, used and closed on the
    // worker alone; it closes when run returns.
    void run(const std::filesystem::path& file) {
        Session session;
        open(file, session);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // Reached with an empty queue only after stopping_ is set, so jobs queued before
                // destruction still run before the loop ends.
                if (jobs_.empty()) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Run outside the lock, so post on other threads never waits for a statement.
            job(session);
        }
    }

    // A failed open is kept, not thrown: every job answers with the same reason, and open_failed_
    // lets load replace this connection.
    void open(const std::filesystem::path& file, Session& session) {
        try {
            if (file != ":memory:") {
                std::error_code error;
                // The folder of a name such as "notes/a.db" may not exist yet, and SQLite creates
                // only the file itself.
                std::filesystem::create_directories(file.parent_path(), error);
                if (error) throw std::runtime_error(base::os_error_text(error));
            }
            session.database.emplace(file);
        } catch (const std::exception& error) {
            session.open_error = error.what();
            open_failed_ = true;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    // Atomic because load reads it on other threads while the worker sets it.
    std::atomic<bool> open_failed_{false};
    std::thread worker_;  // last: starts once the members above exist
};

SqlPlugin::SqlPlugin() = default;

SqlPlugin::~SqlPlugin() = default;

const std::string& SqlPlugin::name() const { return kPluginName; }

void SqlPlugin::invoke(App& app, const std::string& command, Invocation invocation) {
    if (command == "load") return load(app, std::move(invocation));
    if (command == "execute" || command == "select") return run_statement(command, std::move(invocation));
    if (command == "close") return close(app, std::move(invocation));
    invocation.responder->reject(unsupported_command_text(invocation.name));
}

void SqlPlugin::load(App& app, Invocation invocation) {
    const std::string db(string_arg(invocation.args, "load", "db"));
    auto file = sql_database_file(app.paths().app_data, db);

    std::shared_ptr<Connection> connection;
    std::shared_ptr<Connection> failed;  // released outside the lock: releasing joins its thread
    {
        std::lock_guard lock(mutex_);
        // operator[] inserts an empty slot for a new name, which is filled just below.
        auto& slot = connections_[db];
        // A connection whose open failed is replaced, so a later load tries the open again; one
        // that opened is reused.
        if (slot && slot->open_failed()) failed = std::move(slot);
        if (!slot) slot = std::make_shared<Connection>(std::move(file));
        connection = slot;
    }
    // Answered by the worker after the open, so load resolves only once the database is open, or
    // rejects with the open error.
    connection->post([db, responder = invocation.responder](Connection::Session& session) {
        if (!session.database) return responder->reject(session.open_error);
        responder->resolve_json(boost::json::serialize(boost::json::string(db)));
    });
}

void SqlPlugin::run_statement(const std::string& command, Invocation invocation) {
    // Arguments are checked here so that a malformed call never reaches the database.
    const std::string db(string_arg(invocation.args, command, "db"));
    // Checked only here; the job reads query and values again from the moved args.
    string_arg(invocation.args, command, "query");
    array_arg(invocation.args, command, "values");

    auto connection = loaded(db);
    // Statements need an earlier load; no connection is made here.
    if (!connection) return invocation.responder->reject("database " + db + " not loaded");

    // The job owns args, which keeps the query and values alive while SQLite reads strings bound
    // from them in place.
    connection->post([is_select = command == "select", args = std::move(invocation.args),
                      responder = invocation.responder](Connection::Session& session) {
        if (!session.database) return responder->reject(session.open_error);
        const auto& query = args.at("query").get_string();
        const auto& values = args.at("values").get_array();
        // A failed statement rejects only this call; the worker goes on with the next job.
        try {
            responder->resolve_json(is_select ? session.database->select(query, values)
                                              : session.database->execute(query, values));
        } catch (const std::exception& error) {
            responder->reject(error.what());
        }
    });
}

void SqlPlugin::close(App& app, Invocation invocation) {
    std::optional<std::string> db;
    // A missing or null db closes every database.
    if (const auto* named = find_arg(invocation.args, "db"); named && !named->is_null()) {
        db = std::string(string_arg(invocation.args, "close", "db"));
    }
    std::vector<std::shared_ptr<Connection>> closing;
    {
        std::lock_guard lock(mutex_);
        if (db) {
            auto found = connections_.find(*db);
            if (found == connections_.end()) {
                return invocation.responder->reject("database " + *db + " not loaded");
            }
            // Moved out so that the connection is destroyed later on the blocking pool, outside
            // the lock.
            closing.push_back(std::move(found->second));
            connections_.erase(found);
        } else {
            for (auto& [name, connection] : connections_) closing.push_back(std::move(connection));
            connections_.clear();
        }
    }
    // Closing waits for the queued statements: done on the blocking pool, never on the caller.
    boost::asio::post(app.runtime().blocking_executor(),
                      [closing = std::move(closing), responder = invocation.responder]() mutable {
                          // Dropping these references lets each Connection destructor finish its
                          // queue, close its database and join its thread here, on the pool.
                          closing.clear();
                          responder->resolve_json("true");
                      });
}

std::shared_ptr<SqlPlugin::Connection> SqlPlugin::loaded(const std::string& db) {
    std::lock_guard lock(mutex_);
    auto found = connections_.find(db);
    // A shared copy keeps the connection alive while a job is posted, even if close removes it
    // from the map meanwhile.
    return found == connections_.end() ? nullptr : found->second;
}

}  // namespace quartela::shell
