// The SQL plugin ("plugin:sql|..."): SQLite databases in the application data folder, each
// connection with a worker thread of its own that runs its statements in arrival order.
//
//   load    {db: "sqlite:<file>"}            -> the same name; a second load reuses the connection
//   execute {db, query, values: [..]}         -> [rows changed, last inserted row id]
//   select  {db, query, values: [..]}         -> [{column: value, ...}, ...]
//   close   {db?}                             -> true, once that database (or every one) is closed
//
// <file> is a path relative to the application data folder without ".." components (folders
// are created when missing), or ":memory:". SQL failures reject with SQLite's own message.
#pragma once

#include "shell/plugin.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quartela::shell {

// The file of database `db` under `app_data`; throws std::invalid_argument with
//   invalid database name "<db>": expected "sqlite:" followed by a file name inside the
//   application data folder
// for any other name (another scheme, an absolute path, a ".." component, an empty name).
std::filesystem::path sql_database_file(const std::filesystem::path& app_data, const std::string& db);

class SqlPlugin : public Plugin {
public:
    SqlPlugin();
    // Closes every connection after its queued statements have run.
    ~SqlPlugin() override;

    const std::string& name() const override;
    void invoke(App& app, const std::string& command, Invocation invocation) override;

private:
    class Connection;

    void load(App& app, Invocation invocation);
    void run_statement(const std::string& command, Invocation invocation);
    void close(App& app, Invocation invocation);
    std::shared_ptr<Connection> loaded(const std::string& db);

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Connection>> connections_;
};

}  // namespace quartela::shell
