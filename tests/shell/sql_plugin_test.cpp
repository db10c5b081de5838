/*
 * Drives the SQL plugin through the harness by calling plugin:sql|load, execute, select and close
 * with JSON arguments, and checks each answer's ok flag and payload. A database must be loaded
 * before execute or select; otherwise the answer is "database … not loaded". The tests cover where
 * the file goes and its WAL mode, unchanged large round trips, how small the log stays after large
 * saves, a lowered length limit, the JSON shape of rows and bound values, placeholders, execute's
 * [changes, last id] reply, SQLite's error text, foreign keys, one statement per call, name and
 * argument checks, in-order execution on one worker thread, closing, and retrying a failed load.
 */
#include "support/plugin_harness.hpp"

#include <boost/json/serialize.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <set>

namespace quartela::shell {
namespace {

namespace json = boost::json;
using ::testing::HasSubstr;

// The part after "sqlite:" is a file name resolved inside the data folder; the tests look for
// data() / "quartela.sqlite".
constexpr const char* kDb = "sqlite:quartela.sqlite";

class SqlPluginTest : public testing::PluginHarness {
protected:
    // values defaults to an empty array and is always sent, because a call without the values key
    // is refused.
    testing::Answer execute(const std::string& query, json::array values = {}) {
        return call("plugin:sql|execute", {{"db", kDb}, {"query", query}, {"values", std::move(values)}});
    }
    testing::Answer select(const std::string& query, json::array values = {}) {
        return call("plugin:sql|select", {{"db", kDb}, {"query", query}, {"values", std::move(values)}});
    }
    void load() {
        auto answer = call("plugin:sql|load", {{"db", kDb}});
        // This ASSERT only returns from load(). The failure is recorded, but the calling test goes
        // on unless it checks HasFatalFailure.
        ASSERT_TRUE(answer.ok) << answer.payload;
    }
    // The database file opened on the side, as another program would.
    std::string journal_mode_on_disk() {
        sqlite3* db = nullptr;
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. If the
        // open fails, the statement stays null and mode stays empty.
        EXPECT_EQ(sqlite3_open_v2((data() / "quartela.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
        std::string mode;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return mode;
    }
};

TEST_F(SqlPluginTest, LoadCreatesTheDatabaseInTheDataFolderInWalMode) {
    // Before the first load, the data folder does not exist. Load creates it and the file, and
    // answers the name it was given.
    ASSERT_FALSE(std::filesystem::exists(data()));
    auto first = call("plugin:sql|load", {{"db", kDb}});
    ASSERT_TRUE(first.ok) << first.payload;
    EXPECT_EQ(first.json(), json::value(kDb));
    EXPECT_TRUE(std::filesystem::is_regular_file(data() / "quartela.sqlite"));

    ASSERT_TRUE(execute("CREATE TABLE t (x)").ok);
    // The mode is read after a table exists, so the file has been written.
    EXPECT_EQ(journal_mode_on_disk(), "wal");

    // A second load answers the same name and keeps the same connection: a temporary table,
    // private to its connection, is still visible.
    ASSERT_TRUE(execute("CREATE TEMP TABLE scratch (x)").ok);
    auto second = call("plugin:sql|load", {{"db", kDb}});
    EXPECT_EQ(second.json(), json::value(kDb));
    EXPECT_TRUE(select("SELECT * FROM scratch").ok);
}

TEST_F(SqlPluginTest, StoresAndReadsBackALargeDocumentUnchanged) {
    load();
    ASSERT_TRUE(execute("CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), "
                        "data_json TEXT NOT NULL)").ok);
    // About 20 MB of JSON-like text with escapes, accents, an emoji and control characters.
    std::string piece = R"({"name":"Chambre \"bleue\"","path":"C:\\x","note":"é à ü 😀"})";
    // These characters are appended outside the raw literal because a raw string would keep \n and
    // \t as two characters each.
    piece += "\n\t\x01";
    std::string document;
    while (document.size() < 20 * 1024 * 1024) document += piece;

    const std::string upsert =
        "INSERT INTO app_state(id,data_json) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json";
    // The first upsert inserts the row, and the second replaces it through ON CONFLICT, so the
    // large text is written as an update.
    ASSERT_TRUE(execute(upsert, {"first"}).ok);
    auto saved = execute(upsert, {json::string(document)});
    ASSERT_TRUE(saved.ok) << saved.payload;

    auto rows = select("SELECT data_json FROM app_state WHERE id = 1");
    ASSERT_TRUE(rows.ok) << rows.payload.substr(0, 200);
    auto list = rows.json().as_array();
    ASSERT_EQ(list.size(), 1u);
    const auto& text = list[0].at("data_json").as_string();
    EXPECT_EQ(text.size(), document.size());
    // string_view lets the json::string be compared with the std::string byte for byte.
    EXPECT_TRUE(std::string_view(text) == document);
    // length() of text counts characters, while length() of the BLOB cast counts bytes. Matching
    // document.size() shows no byte was added or changed.
    EXPECT_EQ(select("SELECT count(*) AS n, length(CAST(data_json AS BLOB)) AS bytes FROM app_state").json(),
              json::parse("[{\"n\":1,\"bytes\":" + std::to_string(document.size()) + "}]"));
}

TEST_F(SqlPluginTest, LargeCommitsAreCopiedIntoTheDatabaseFileAndTheLogStartsOver) {
    load();
    ASSERT_TRUE(execute("CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), "
                        "data_json TEXT NOT NULL)").ok);
    const std::string upsert =
        "INSERT INTO app_state(id,data_json) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json";
    const std::size_t size = 8 * 1024 * 1024;  // about 2,000 pages: beyond the checkpoint's threshold
    // Three saves of 8 MiB each, every one replacing the single row.
    for (char fill : {'A', 'B', 'C'}) ASSERT_TRUE(execute(upsert, {json::string(std::string(size, fill))}).ok);
    // Statements of a connection run in order: the copy made after the last answer is done.
    EXPECT_EQ(select("SELECT substr(data_json, 1, 1) AS c FROM app_state").payload, R"([{"c":"C"}])");

    // The database file holds the row, and the log was reused rather than grown by each save.
    EXPECT_GE(std::filesystem::file_size(data() / "quartela.sqlite"), size);
    // A log grown by each save would hold at least 24 MiB. Staying under 16 MiB shows it was
    // written from the start again.
    EXPECT_LT(std::filesystem::file_size(data() / "quartela.sqlite-wal"), 2 * size);
}

TEST_F(SqlPluginTest, OnceALargeSaveIsCopiedIntoTheDatabaseTheLogIsSmallAgain) {
    load();
    ASSERT_TRUE(execute("CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), "
                        "data_json TEXT NOT NULL)").ok);
    const std::string upsert =
        "INSERT INTO app_state(id,data_json) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json";
    // About 1,500 pages each, beyond the checkpoint's threshold; a document changes size from
    // one save to the next (a row of the same size would be written over in place).
    const std::size_t sizes[] = {6 * 1024 * 1024, 6 * 1024 * 1024 + 4096};
    const char fills[] = {'A', 'B'};
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE("save " + std::to_string(save + 1));
        const std::size_t size = sizes[save];
        // A one-character string spliced into the expected JSON for both the first and last
        // character.
        const std::string fill(1, fills[save]);
        ASSERT_TRUE(execute(upsert, {json::string(std::string(size, fills[save]))}).ok);
        // Statements of a connection run in order: the copy made after the save's answer is done.
        EXPECT_EQ(select("SELECT length(data_json) AS n, substr(data_json, 1, 1) AS first, "
                         "substr(data_json, -1, 1) AS last FROM app_state").json(),
                  json::parse(R"([{"n":)" + std::to_string(size) + R"(,"first":")" + fill + R"(","last":")" + fill + R"("}])"));
        // The log no longer holds the document: a few pages at most beside a database that holds it.
        EXPECT_LT(std::filesystem::file_size(data() / "quartela.sqlite-wal"), 64 * 1024u);
        // The database file itself now holds the whole document.
        EXPECT_GE(std::filesystem::file_size(data() / "quartela.sqlite"), size);
    }
}

// Connections opened while one lives get a text length limit of `bytes` (as if the stored
// document had outgrown SQLite's own limit of about 1 GB).
struct LengthLimitForNewConnections {
    static inline int bytes = 0;
    explicit LengthLimitForNewConnections(int limit) {
        bytes = limit;
        // sqlite3_auto_extension takes a void(*)() pointer, so apply is cast to that type.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&apply));
    }
    ~LengthLimitForNewConnections() { sqlite3_reset_auto_extension(); }
    static int apply(sqlite3* db, char**, const sqlite3_api_routines*) {
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, bytes);
        return SQLITE_OK;
    }
};

TEST_F(SqlPluginTest, ATextBeyondTheLengthLimitIsRefusedAndTheStoredRowStays) {
    // The limit is installed before load(), so the plugin's connection is opened with it.
    LengthLimitForNewConnections limit(64 * 1024);
    load();
    ASSERT_TRUE(execute("CREATE TABLE IF NOT EXISTS app_state (id INTEGER PRIMARY KEY CHECK (id = 1), "
                        "data_json TEXT NOT NULL)").ok);
    const std::string upsert =
        "INSERT INTO app_state(id,data_json) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json";
    const std::string kept = R"({"properties":[],"inspections":[],"note":"été"})";
    ASSERT_TRUE(execute(upsert, {json::string(kept)}).ok);

    // One byte past the limit is refused, and SQLite's error message contains "too big".
    auto refused = execute(upsert, {json::string(std::string(64 * 1024 + 1, 'A'))});
    EXPECT_FALSE(refused.ok);
    EXPECT_THAT(refused.payload, HasSubstr("too big"));
    // The connection goes on: the row is what it was, and a text within the limit is stored.
    EXPECT_EQ(select("SELECT data_json FROM app_state WHERE id = 1").json(), json::parse(R"([{"data_json":)" + json::serialize(json::string(kept)) + "}]"));
    // 60 KiB is under the 64 KiB limit, so the connection still accepts writes.
    EXPECT_TRUE(execute(upsert, {json::string(std::string(60 * 1024, 'A'))}).ok);
}

TEST_F(SqlPluginTest, SelectRepliesAreTheCompactJsonOfTheRows) {
    load();
    // Every byte value, an emoji and invalid UTF-8 in a text; a repeated column name keeps its
    // first place and takes its last value, as an object keyed by column name does.
    std::string every_byte;
    // Byte values 1 to 255 include bytes that are not valid UTF-8 on their own. The expected reply
    // is boost::json's serialisation of the same bytes.
    for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
    every_byte += "😀";
    auto answer = select("SELECT ? AS t, 1.5 AS f, -7 AS i, NULL AS n, x'00ff' AS b, 'first' AS t2, 'last' AS t2",
                         {json::string(every_byte)});
    ASSERT_TRUE(answer.ok) << answer.payload;
    json::object row;
    row["t"] = json::string(every_byte);
    row["f"] = 1.5;
    row["i"] = -7;
    row["n"] = nullptr;
    // A BLOB comes back as an array of byte values.
    row["b"] = json::array{0, 255};
    row["t2"] = "first";
    // Assigning to an existing key replaces the value but keeps its first position, which is the
    // shape expected for the repeated t2 column.
    row["t2"] = "last";
    EXPECT_EQ(answer.payload, json::serialize(json::array{row}));
}

TEST_F(SqlPluginTest, BoundValuesAndColumnsKeepTheirTypes) {
    load();
    struct Case {
        json::value bound;
        json::value read_back;
        std::string sql_type;
    };
    // Strings stay text, booleans become the integers 1 and 0, and an object or array is bound as
    // its compact JSON text. The object keeps its key order, b before a.
    const std::vector<Case> cases{
        {"texte é 😀", "texte é 😀", "text"},
        {"", "", "text"},
        {"42", "42", "text"},
        {42, 42, "integer"},
        {-9007199254740993LL, -9007199254740993LL, "integer"},
        {1.5, 1.5, "real"},
        {true, 1, "integer"},
        {false, 0, "integer"},
        {nullptr, nullptr, "null"},
        {json::parse(R"({"b":1,"a":[2,"x"]})"), R"({"b":1,"a":[2,"x"]})", "text"},
        {json::parse("[1,2]"), "[1,2]", "text"},
    };
    for (const auto& c : cases) {
        auto answer = select("SELECT $1 AS value, typeof($1) AS type", {c.bound});
        ASSERT_TRUE(answer.ok) << answer.payload;
        json::object expected{{"value", c.read_back}, {"type", c.sql_type}};
        EXPECT_EQ(answer.json(), json::array{expected}) << json::serialize(c.bound);
    }
    // Columns come back in their order, BLOBs as byte lists.
    auto mixed = select("SELECT x'00ff10' AS bytes, 2.5 AS real, NULL AS absent, 'z' AS a");
    // The raw payload is compared here, so the double must be written in boost::json's 2.5E0 form.
    EXPECT_EQ(mixed.payload, R"([{"bytes":[0,255,16],"real":2.5E0,"absent":null,"a":"z"}])");
}

TEST_F(SqlPluginTest, PlaceholdersTakeValuesByPosition) {
    load();
    struct Case {
        std::string query;
        json::array values;
        std::string rows;
    };
    // ?, $N, ?N and :name placeholders all bind by index. :name takes index 1 as the first
    // parameter, and ? then takes 2.
    for (const auto& c : std::vector<Case>{
             {"SELECT ? AS a, ? AS b", {"x", 2}, R"([{"a":"x","b":2}])"},
             {"SELECT $2 AS a, $1 AS b", {"x", 2}, R"([{"a":2,"b":"x"}])"},
             {"SELECT ?2 AS a, ?1 AS b", {"x", 2}, R"([{"a":2,"b":"x"}])"},
             {"SELECT :name AS a, ? AS b", {"x", 2}, R"([{"a":"x","b":2}])"},
         }) {
        auto answer = select(c.query, c.values);
        ASSERT_TRUE(answer.ok) << c.query << ": " << answer.payload;
        EXPECT_EQ(answer.payload, c.rows) << c.query;
    }
    // The number of values must equal the statement's parameter count exactly; more or fewer are
    // refused with the same message.
    auto too_many = select("SELECT ? AS a", {1, 2});
    EXPECT_FALSE(too_many.ok);
    EXPECT_EQ(too_many.payload, "wrong number of values: the statement takes 1, 2 given");
    auto too_few = select("SELECT ?, ?", {1});
    EXPECT_EQ(too_few.payload, "wrong number of values: the statement takes 2, 1 given");
}

TEST_F(SqlPluginTest, ExecuteRepliesRowsChangedAndLastInsertId) {
    load();
    // The reply is [rows changed, last insert id]. Inserting b and c gives [2,3], and the update
    // of ids 2 and 3 gives [2,3] with the last id unchanged.
    EXPECT_EQ(execute("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)").json(), json::parse("[0,0]"));
    EXPECT_EQ(execute("INSERT INTO items(name) VALUES (?)", {"a"}).json(), json::parse("[1,1]"));
    EXPECT_EQ(execute("INSERT INTO items(name) VALUES (?), (?)", {"b", "c"}).json(), json::parse("[2,3]"));
    EXPECT_EQ(execute("UPDATE items SET name = upper(name) WHERE id > 1").json(), json::parse("[2,3]"));
    // A statement that changes nothing reports 0, not the count of the statement before it.
    EXPECT_EQ(execute("UPDATE items SET name = 'z' WHERE id > 100").json(), json::parse("[0,3]"));
    // A schema change reports 0 rows and keeps the last insert id.
    EXPECT_EQ(execute("CREATE INDEX items_name ON items(name)").json(), json::parse("[0,3]"));
    EXPECT_EQ(select("SELECT id, name FROM items ORDER BY id").payload,
              R"([{"id":1,"name":"a"},{"id":2,"name":"B"},{"id":3,"name":"C"}])");
}

TEST_F(SqlPluginTest, FailuresCarrySqlitesOwnMessage) {
    load();
    ASSERT_TRUE(execute("CREATE TABLE one (id INTEGER PRIMARY KEY CHECK (id = 1))").ok);
    struct Case {
        std::string query;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"SELEC 1", "near \"SELEC\": syntax error"},
             {"SELECT * FROM missing", "no such table: missing"},
             {"INSERT INTO one(id) VALUES (2)", "CHECK constraint failed: id = 1"},
         }) {
        auto answer = execute(c.query);
        EXPECT_FALSE(answer.ok) << c.query;
        // The payload is SQLite's message alone, with no prefix.
        EXPECT_EQ(answer.payload, c.error);
    }
}

TEST_F(SqlPluginTest, ForeignKeysAreEnforced) {
    load();
    ASSERT_TRUE(execute("CREATE TABLE parent (id INTEGER PRIMARY KEY)").ok);
    ASSERT_TRUE(execute("CREATE TABLE child (parent_id INTEGER REFERENCES parent(id))").ok);
    // SQLite leaves foreign keys off on a new connection, so this refusal depends on the plugin's
    // connection enforcing them. No orphan row remains.
    auto orphan = execute("INSERT INTO child VALUES (7)");
    EXPECT_FALSE(orphan.ok);
    EXPECT_EQ(orphan.payload, "FOREIGN KEY constraint failed");
    EXPECT_EQ(select("SELECT count(*) AS n FROM child").payload, R"([{"n":0}])");
}

TEST_F(SqlPluginTest, OneStatementPerCall) {
    load();
    // A trailing semicolon, comment and whitespace after a single statement are accepted.
    ASSERT_TRUE(execute("CREATE TABLE t (x); -- trailing comment\n  ").ok);
    auto two = execute("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)");
    EXPECT_FALSE(two.ok);
    EXPECT_EQ(two.payload, "only one SQL statement per call is supported");
    // Both statements are refused together: the table stays empty, so not even the first one ran.
    EXPECT_EQ(select("SELECT count(*) AS n FROM t").payload, R"([{"n":0}])");
}

TEST_F(SqlPluginTest, NamesThatLeaveTheDataFolderAreRefused) {
    for (const std::string& name : std::vector<std::string>{"sqlite:../escape.sqlite", "sqlite:sub/../../escape.sqlite",
                             "sqlite:" + (temp.path() / "escape.sqlite").string(), "sqlite:",
                             "sqlite:sub/", "postgres://localhost/x", "quartela.sqlite"}) {
        auto answer = call("plugin:sql|load", {{"db", name}});
        EXPECT_FALSE(answer.ok) << name;
        EXPECT_EQ(answer.payload, "invalid database name \"" + name +
                                      "\": expected \"sqlite:\" followed by a file name inside "
                                      "the application data folder");
    }
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "escape.sqlite"));
    // No refused name created anything, not even the data folder.
    EXPECT_FALSE(std::filesystem::exists(data()));

    // A file in a sub-folder stays inside and is allowed; so is a private in-memory database.
    EXPECT_TRUE(call("plugin:sql|load", {{"db", "sqlite:sub/inner.sqlite"}}).ok);
    // Loading a name in a sub-folder creates that sub-folder inside the data folder.
    EXPECT_TRUE(std::filesystem::exists(data() / "sub" / "inner.sqlite"));
    EXPECT_TRUE(call("plugin:sql|load", {{"db", "sqlite::memory:"}}).ok);
}

TEST_F(SqlPluginTest, MalformedArgumentsAreRefusedBeforeAnythingRuns) {
    load();
    ASSERT_TRUE(execute("CREATE TABLE t (x)").ok);
    struct Case {
        std::string command;
        json::value args;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"load", json::object{}, "invalid args `db` for command `load`: command load missing required key db"},
             {"load", {{"db", 5}}, "invalid args `db` for command `load`: invalid type: integer `5`, expected a string"},
             {"load", {{"db", 1.5}}, "invalid args `db` for command `load`: invalid type: floating point `1.5`, expected a string"},
             {"execute", json::array{kDb, "INSERT INTO t VALUES (1)"},
              "invalid args `db` for command `execute`: command execute missing required key db"},
             {"execute", {{"db", kDb}, {"values", json::array{}}},
              "invalid args `query` for command `execute`: command execute missing required key query"},
             {"execute", {{"db", kDb}, {"query", "INSERT INTO t VALUES (?)"}, {"values", "1"}},
              "invalid args `values` for command `execute`: invalid type: string \"1\", expected a sequence"},
             {"execute", {{"db", kDb}, {"query", "INSERT INTO t VALUES (1)"}},
              "invalid args `values` for command `execute`: command execute missing required key values"},
             {"select", {{"db", kDb}, {"query", nullptr}, {"values", json::array{}}},
              "invalid args `query` for command `select`: invalid type: null, expected a string"},
             {"execute", {{"db", "sqlite:other.sqlite"}, {"query", "INSERT INTO t VALUES (1)"}, {"values", json::array{}}},
              "database sqlite:other.sqlite not loaded"},
             {"close", {{"db", true}}, "invalid args `db` for command `close`: invalid type: boolean `true`, expected a string"},
         }) {
        auto answer = call("plugin:sql|" + c.command, c.args);
        EXPECT_FALSE(answer.ok) << json::serialize(c.args);
        EXPECT_EQ(answer.payload, c.error);
    }
    // The table is still empty, so none of the malformed calls executed.
    EXPECT_EQ(select("SELECT count(*) AS n FROM t").payload, R"([{"n":0}])");
}

TEST_F(SqlPluginTest, StatementsOfOneConnectionRunInOrderOnItsOwnThread) {
    load();
    ASSERT_TRUE(execute("CREATE TABLE log (seq INTEGER)").ok);
    std::vector<std::shared_ptr<testing::RecordingResponder>> pending;
    for (int i = 0; i < 200; ++i) {
        // start() returns a responder without waiting for the answer, so all 200 inserts are
        // queued before any answer is read.
        pending.push_back(start("plugin:sql|execute", {{"db", kDb},
                                                        {"query", "INSERT INTO log VALUES (?)"},
                                                        {"values", json::array{i}}}));
    }
    std::set<std::thread::id> threads;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        auto answer = pending[i]->wait();
        ASSERT_TRUE(answer.ok) << answer.payload;
        // Element 1 is the last insert id. It equals i + 1 only if inserts ran in the order they
        // were sent, because row ids are given out in that order.
        EXPECT_EQ(answer.json().as_array()[1], json::value(static_cast<std::int64_t>(i + 1)));
        threads.insert(answer.thread);
    }
    EXPECT_EQ(threads.size(), 1u);
    // Every answer came from one thread, and that thread is not the test's thread.
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());

    // Reading the seq values in rowid order gives 0 to 199, the order in which they were sent.
    auto rows = select("SELECT group_concat(seq) AS seqs FROM (SELECT seq FROM log ORDER BY rowid)");
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(rows.json(), json::parse(R"([{"seqs":")" + expected + R"("}])"));
}

TEST_F(SqlPluginTest, CloseEndsTheConnectionAndALaterLoadReopens) {
    load();
    ASSERT_TRUE(execute("CREATE TABLE t (x)").ok);
    ASSERT_TRUE(execute("INSERT INTO t VALUES (1)").ok);

    auto closed = call("plugin:sql|close", {{"db", kDb}});
    ASSERT_TRUE(closed.ok);
    // Close answers true. After that, execute and a second close both answer "not loaded".
    EXPECT_EQ(closed.payload, "true");
    EXPECT_EQ(execute("SELECT 1").payload, std::string("database ") + kDb + " not loaded");
    EXPECT_EQ(call("plugin:sql|close", {{"db", kDb}}).payload, std::string("database ") + kDb + " not loaded");

    load();
    // Loading again reopens the same file, and the row written before the close is still there.
    EXPECT_EQ(select("SELECT x FROM t").payload, R"([{"x":1}])");
    // With no db key, close still answers true, and afterwards kDb can no longer be used.
    EXPECT_EQ(call("plugin:sql|close", json::object{}).payload, "true");
    EXPECT_FALSE(execute("SELECT 1").ok);
}

TEST_F(SqlPluginTest, AFailedLoadIsTriedAgainByTheNextOne) {
    // The data folder cannot be made while a file stands in its place.
    std::filesystem::create_directories(data().parent_path());
    { std::ofstream(data()) << "not a folder"; }
    auto failed = call("plugin:sql|load", {{"db", kDb}});
    EXPECT_FALSE(failed.ok);
    EXPECT_THAT(failed.payload, HasSubstr("(os error "));

    std::filesystem::remove(data());
    // Once the file is gone, the next load succeeds, so the earlier failure was not remembered.
    EXPECT_TRUE(call("plugin:sql|load", {{"db", kDb}}).ok);
    EXPECT_TRUE(execute("CREATE TABLE t (x)").ok);
}

}  // namespace
}  // namespace quartela::shell
