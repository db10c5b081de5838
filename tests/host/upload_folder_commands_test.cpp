/*
 * Tests the three imports-folder commands read_imports, import_revision and
 * delete_imported_inspection, run through a TestHost that calls each command by name with a JSON
 * argument string. It also tests remove_imported_by_id and has_json_extension directly. The
 * fixture sets up a host for each test, and add writes a file and pins its modification time, so
 * revision strings are predictable. Reading and deleting use only files that pass the .json name
 * rule and parse strictly. The revision lists name:size:milliseconds for every such entry, joined
 * by '|'. Failures come back as answers with ok false and an OS error text.
 */
#include "host/support/host_test_support.hpp"

#include "host/delete_imported_inspection.hpp"
#include "host/imports_folder.hpp"
#include "json/json_io.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

using namespace quartela::host;
namespace json = quartela::json;
using namespace quartela::host::testing;
namespace fs = std::filesystem;

namespace {

class UploadFolderCommands : public ::testing::Test {
protected:
    void SetUp() override {
        host.setup();
        dir = host.imports_dir();
    }
    // Every command must be handled and must produce an answer. A missing answer throws, so the
    // test stops instead of reading an empty optional.
    Answer run(const std::string& command, const std::string& args = "{}") {
        auto call = host.call(command, args);
        EXPECT_TRUE(call.handled);
        if (!call.answer) throw std::runtime_error("no answer");
        return *call.answer;
    }
    // The payload is a JSON string; parse_strict and as_string unwrap it to the raw revision.
    std::string revision() {
        auto answer = run("import_revision");
        EXPECT_TRUE(answer.ok) << answer.payload;
        return std::string(json::parse_strict(answer.payload).as_string());
    }
    // Adds a file with a known size and a last-write time of `seconds` after 1970.
    void add(const std::string& name, const std::string& content, long long seconds = 1700000000) {
        // The time is set after writing, because writing would otherwise leave it at the current
        // time.
        write_file(dir / name, content);
        set_modified(dir / name, seconds);
    }

    TestHost host;
    fs::path dir;
};

TEST_F(UploadFolderCommands, EmptyFolder) {
    // An empty folder gives "[]" and an empty revision. Deleting succeeds with null and creates no
    // file.
    EXPECT_EQ(run("read_imports").payload, "[]");
    EXPECT_EQ(run("import_revision").payload, R"("")");
    auto deleted = run("delete_imported_inspection", R"({"inspectionId":"i1"})");
    EXPECT_TRUE(deleted.ok);
    EXPECT_EQ(deleted.payload, "null");
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(UploadFolderCommands, OnlyParsableJsonNamedFilesAreRead) {
    // Only a.json is returned. b.json fails to parse and is skipped without error; the other names
    // fail the name rule. Output is re-serialised with sorted keys.
    add("a.json", "{\n  \"exportedAt\": \"2025-01-15T10:00:00.000Z\",\n  \"data\": {\"z\": 1, \"a\": [true]}\n}\n");
    add("b.json", "not json", 1700000001);
    add("c.JSON", R"({"data":{}})");
    add("notes.txt", R"({"data":{}})");
    add("a.json.bak", R"({"data":{}})");
    add(".json", R"({"data":{}})");
    add("json", R"({"data":{}})");

    auto read = run("read_imports");
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.payload, R"([{"data":{"a":[true],"z":1},"exportedAt":"2025-01-15T10:00:00.000Z"}])");

    const auto a_size = fs::file_size(dir / "a.json");
    // The revision uses names and metadata only, so the unparsable b.json still counts. Its size
    // is 8, the length of "not json", and its seconds become milliseconds: 1700000001 gives
    // 1700000001000.
    EXPECT_EQ(revision(), "a.json:" + std::to_string(a_size) + ":1700000000000|b.json:8:1700000001000");
}

TEST_F(UploadFolderCommands, EachFileIsParsedStrictly) {
    // 127 nested arrays parse and 128 do not, so the depth limit lies between them.
    const std::string deep_ok = std::string(127, '[') + std::string(127, ']');
    const std::string too_deep = std::string(128, '[') + std::string(128, ']');
    // Trailing whitespace is accepted. A BOM, trailing text, a second value, empty input, a
    // trailing comma, a comment or an invalid UTF-8 byte makes the file skipped. Any JSON value is
    // accepted at top level, and duplicate keys keep the last value.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"data\":1} \t\r\n", R"([{"data":1}])"},
        {"\xEF\xBB\xBF{\"data\":1}", "[]"},
        {"{\"data\":1} x", "[]"},
        {"{\"data\":1}{}", "[]"},
        {"", "[]"},
        {"{\"data\":1,}", "[]"},
        {"/* c */ {\"data\":1}", "[]"},
        {"{\"data\":\"\xFF\"}", "[]"},
        {deep_ok, "[" + deep_ok + "]"},
        {too_deep, "[]"},
        {"42", "[42]"},
        {"[1,\"x\"]", "[[1,\"x\"]]"},
        {R"({"a":1,"a":2})", R"([{"a":2}])"},
    };
    for (const auto& [content, reply] : cases) {
        SCOPED_TRACE(content.substr(0, 40));
        // Each case overwrites the same file, so every read sees exactly one file.
        write_file(dir / "u.json", content);
        auto answer = run("read_imports");
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.payload, reply);
    }
}

TEST_F(UploadFolderCommands, AFolderNamedLikeAnUploadFailsReadingButCountsInTheRevision) {
    // A directory named x.json passes the name rule. Read and delete fail with error 21, while the
    // revision only takes its metadata.
    fs::create_directory(dir / "x.json");
    set_modified(dir / "x.json", 1700000000, 250000000);
    struct stat info {};
    // lstat gives the directory's own size, which varies by file system, so the expected string is
    // built from it.
    ASSERT_EQ(::lstat((dir / "x.json").c_str(), &info), 0);

    for (const char* command : {"read_imports", "delete_imported_inspection"}) {
        auto answer = run(command, R"({"inspectionId":"i1"})");
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.payload, "Is a directory (os error 21)");
    }
    // 250000000 ns adds 250 ms, giving 1700000000250.
    EXPECT_EQ(revision(), "x.json:" + std::to_string(info.st_size) + ":1700000000250");
}

TEST_F(UploadFolderCommands, AMissingFolderFailsAllThree) {
    // With the folder gone, all three commands report error 2 instead of answering as for an empty
    // folder.
    fs::remove_all(dir);
    for (const char* command : {"read_imports", "import_revision", "delete_imported_inspection"}) {
        SCOPED_TRACE(command);
        auto answer = run(command, R"({"inspectionId":"i1"})");
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.payload, "No such file or directory (os error 2)");
    }
}

TEST_F(UploadFolderCommands, RevisionEntriesSortByBytesWithTruncatedMilliseconds) {
    // Entries sort by raw bytes: 'A' (0x41) comes before 'a'. '-' (0x2d) comes before '.' (0x2e),
    // so "a-1.json" precedes "a.json", and '.' comes before 'b', so "a.json" precedes "ab.json".
    // Milliseconds are truncated, so 999.9 ms gives 999.
    add("ab.json", "1", 1);
    add("a.json", "22", 2);
    add("a-1.json", "333", 3);
    add("A-1.json", "4444", 4);
    write_file(dir / "late.json", "");
    set_modified(dir / "late.json", 0, 999900000);  // 999.9 ms after 1970
    write_file(dir / "epoch.json", "");
    set_modified(dir / "epoch.json", 0, 0);
    write_file(dir / "old.json", "");
    // A time one day before 1970 plus 0.5 s comes out as 0 in the revision.
    set_modified(dir / "old.json", -86400, 500000000);
    // The byte 0xE9 is not valid UTF-8 on its own; in the revision it becomes U+FFFD, written as
    // EF BF BD.
    write_file(dir / "caf\xE9.json", "");  // not UTF-8
    set_modified(dir / "caf\xE9.json", 5);

    EXPECT_EQ(revision(),
              "A-1.json:4:4000|a-1.json:3:3000|a.json:2:2000|ab.json:1:1000|caf\xEF\xBF\xBD.json:0:5000|"
              "epoch.json:0:0|late.json:0:999|old.json:0:0");
}

TEST_F(UploadFolderCommands, RevisionReadsTheLinkNotItsTarget) {
    const fs::path target = host.root() / "big-target.json";
    // The target holds 5000 bytes. The expected size is the length of the target path string, as
    // lstat reports it for a symlink.
    write_file(target, std::string(5000, 'x'));
    fs::create_symlink(target, dir / "link.json");
    set_modified(dir / "link.json", 42);
    EXPECT_EQ(revision(), "link.json:" + std::to_string(target.string().size()) + ":42000");
}

TEST_F(UploadFolderCommands, RevisionChangesWithSizeTimeAndNames) {
    // 512 spaces plus "{}" make 514 bytes.
    add("p1-d1.json", std::string(512, ' ') + "{}", 1700000000);
    const std::string first = revision();
    EXPECT_EQ(first, "p1-d1.json:514:1700000000000");
    // Rewriting identical content with the same time leaves the revision unchanged. A time five
    // seconds later changes it, and the new name shows up after a '|' because "p2" sorts after
    // "p1".
    add("p1-d1.json", std::string(512, ' ') + "{}", 1700000000);
    EXPECT_EQ(revision(), first);
    add("p1-d1.json", std::string(512, ' ') + "{}", 1700000005);
    EXPECT_NE(revision(), first);
    add("p2-d1.json", "{}", 1700000000);
    EXPECT_NE(revision().find("|p2-d1.json:2:"), std::string::npos);
}

TEST_F(UploadFolderCommands, DeleteRewritesEveryUploadHoldingAnInspectionsList) {
    // Only objects whose "id" is the string "i1" are removed, both of them. {"id":5}, the bare
    // string "i1" and the object without an id stay in order, and the other fields are rewritten
    // with sorted keys.
    const std::string first =
        R"({ "exportedAt": "2025-01-01T00:00:00.000Z", "data": { "packetId": "p1", "inspections": [ )"
        R"({"id": "i1", "kind": "Entrée"}, {"id": "i2"}, {"id": "i1"}, {"id": 5}, "i1", {"name": "x"} ], )"
        R"("properties": [] } })";
    const std::string second = R"({"data":{"inspections":[{"id":"i1"}]},"exportedAt":"2025-01-02T00:00:00.000Z"})";
    add("first.json", first);
    add("second.json", second);
    ::chmod((dir / "first.json").c_str(), 0640);

    // These are skipped and left byte for byte: inspections not an array, inspections missing,
    // data not an object, a top-level array, unparsable JSON, and a name without .json.
    const std::pair<std::string, std::string> untouched[] = {
        {"no-list.json", R"({"data":{"inspections":{"id":"i1"}}})"},
        {"no-inspections.json", R"({"data":{"properties":[{"id":"i1"}]}})"},
        {"data-not-object.json", R"({"data":[{"inspections":[{"id":"i1"}]}]})"},
        {"top-array.json", R"([{"data":{"inspections":[{"id":"i1"}]}}])"},
        {"broken.json", R"({"data":{"inspections":[{"id":"i1"}]})"},
        {"other.txt", R"({"data":{"inspections":[{"id":"i1"}]}})"},
    };
    for (const auto& [name, content] : untouched) add(name, content);
    const std::string before = revision();

    auto answer = run("delete_imported_inspection", R"({"inspectionId":"i1"})");
    EXPECT_TRUE(answer.ok) << answer.payload;
    EXPECT_EQ(answer.payload, "null");

    EXPECT_EQ(read_file(dir / "first.json"),
              R"({"data":{"inspections":[{"id":"i2"},{"id":5},"i1",{"name":"x"}],"packetId":"p1","properties":[]},)"
              R"("exportedAt":"2025-01-01T00:00:00.000Z"})");
    EXPECT_EQ(read_file(dir / "second.json"), R"({"data":{"inspections":[]},"exportedAt":"2025-01-02T00:00:00.000Z"})");
    for (const auto& [name, content] : untouched) EXPECT_EQ(read_file(dir / name), content) << name;
    EXPECT_EQ(fs::status(dir / "first.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_NE(revision(), before);

    // Only the uploads themselves are left: no temporary file stays behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
    // Two rewritten uploads plus the six untouched files; any extra entry would be a leftover
    // temporary file.
    EXPECT_EQ(entries, 2u + std::size(untouched));
}

TEST_F(UploadFolderCommands, DeletingAnUnknownIdStillRewritesInCanonicalForm) {
    add("u.json", "{\"data\": {\"inspections\": [{\"id\": \"i1\"}]}}\n");
    const std::string before = revision();
    EXPECT_TRUE(run("delete_imported_inspection", R"({"inspectionId":"nobody"})").ok);
    // Even with nothing removed, the file is rewritten in canonical form: spaces and the trailing
    // newline are gone, so its size and revision change.
    EXPECT_EQ(read_file(dir / "u.json"), R"({"data":{"inspections":[{"id":"i1"}]}})");
    EXPECT_NE(revision(), before);
}

TEST_F(UploadFolderCommands, AFailedRewriteLeavesTheUploadAsItWas) {
    // A file-size limit makes the write fail (as a full disk would), even for root.
    const std::string original = R"({ "data" : { "inspections" : [ {"id":"i1"}, {"id":"i2"} ] } })";
    add("u.json", original);
    // Ignoring SIGXFSZ makes the oversized write fail with error 27 instead of killing the
    // process.
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous_limit{};
    ::getrlimit(RLIMIT_FSIZE, &previous_limit);
    rlimit small = previous_limit;
    // A 16-byte limit is smaller than the canonical output, so the rewrite cannot complete.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto answer = run("delete_imported_inspection", R"({"inspectionId":"i1"})");
    ::setrlimit(RLIMIT_FSIZE, &previous_limit);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, "File too large (os error 27)");
    // The original bytes are intact and only one entry exists, so the failed rewrite left no
    // temporary file.
    EXPECT_EQ(read_file(dir / "u.json"), original);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(RemoveImportedById, RemovesEveryTextMatchAndKeepsTheRestInOrder) {
    struct Case {
        const char* items;
        const char* id;
        const char* kept;
    };
    // Only objects whose "id" is a string equal byte for byte to the given id are removed.
    // Numbers, null, a different letter case, an "ID" key, nested arrays and array ids all stay.
    // Every duplicate match goes, and an empty id matches nothing here.
    const Case cases[] = {
        {R"([{"id":"5"},{"id":5},{"id":"5","x":1},{"id":"6"}])", "5", R"([{"id":5},{"id":"6"}])"},
        {R"([{"id":"A"},{"id":"a"}])", "a", R"([{"id":"A"}])"},
        {R"(["a",null,{"id":null},{"ID":"a"},[{"id":"a"}],{"id":["a"]}])", "a",
         R"(["a",null,{"id":null},{"ID":"a"},[{"id":"a"}],{"id":["a"]}])"},
        {R"([{"id":"a"},{"id":"a"}])", "a", "[]"},
        {"[]", "a", "[]"},
        {R"([{"id":"a"}])", "", R"([{"id":"a"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        auto items = boost::json::parse(c.items).as_array();
        remove_imported_by_id(items, c.id);
        EXPECT_EQ(json::write_in_order(items), c.kept);
    }
}

TEST(ImportsFolder, JsonExtensionRule) {
    // A name passes only if it ends in lowercase ".json" with a non-empty stem. "..json" passes
    // with the stem ".", while ".json" and "json" fail.
    const std::pair<const char*, bool> cases[] = {
        {"a.json", true}, {"a.b.json", true}, {"..json", true},   {"a.JSON", false},
        {"a.json.bak", false}, {".json", false}, {"json", false}, {"a.json.", false},
        {"a.jsonx", false}, {"a.tmp", false}, {".a.json.0f3a.tmp", false},
    };
    for (const auto& [name, matches] : cases) EXPECT_EQ(has_json_extension(name), matches) << name;
}

}  // namespace
