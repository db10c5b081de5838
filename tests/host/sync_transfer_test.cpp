// Bootstrap and upload through the real server on 127.0.0.1: the pairing code, the transfer
// flags, the stored upload file, concurrency on the lock and file-system failures.
#include "host/support/sync_test_server.hpp"

#include "json/json_io.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <future>
#include <thread>

using namespace quartela::host::sync;
using namespace quartela::host::testing;
namespace json = quartela::json;
using namespace std::chrono_literals;

namespace {

// kPacket and kDevice become the stored file name kPacket-kDevice.json. kExportedAt is copied into
// the stored file unchanged.
const std::string kPacket = "9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d";
const std::string kDevice = "1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed";
const std::string kExportedAt = "2024-05-01T10:00:00.000Z";

// Each call opens a fresh TestConnection, so no two requests share a connection. The head flag is
// also passed to exchange, because a HEAD reply carries a content-length but no body.
HttpResponse get(std::uint16_t port, const std::string& target, bool head = false) {
    TestConnection connection(port);
    return connection.exchange(http_request(head ? "HEAD" : "GET", target), head);
}

HttpResponse upload(std::uint16_t port, const std::string& body) {
    TestConnection connection(port);
    return connection.exchange(upload_request(body));
}

std::string bootstrap_target(const std::string& code) { return "/api/bootstrap?code=" + code; }

// True for exactly eight characters, all uppercase ASCII letters or digits. find_first_not_of
// returns npos only when no other character appears.
bool is_pairing_code(const std::string& code) {
    return code.size() == 8 && code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") ==
                                   std::string::npos;
}

TEST(SyncBootstrap, ServesTheDocumentSortedAndMarksTheTransferInProgress) {
    TestSyncServer server;
    HttpResponse first = get(server.port(), bootstrap_target(kTestCode));
    EXPECT_EQ(first.status, 200u);
    EXPECT_EQ(first.header("content-type"), "application/json");
    // The default bootstrap document, with its keys sorted: "inspections" before "properties".
    EXPECT_EQ(first.body, R"({"data":{"inspections":[],"properties":[]}})");
    auto state = server.snapshot();
    EXPECT_EQ(state.code, kTestCode);
    EXPECT_TRUE(state.in_progress);
    EXPECT_FALSE(state.completed);
    ASSERT_TRUE(state.transfer_started);
    const auto started = *state.transfer_started;

    server.state()->write()->bootstrap_data =
        json::parse_strict(R"({"z":1,"a":{"d":"\u00e9","c":[{"y":1,"x":2.5}]},"B":null})");
    // The pause lets the clock move on, so the restarted transfer_started is strictly later.
    std::this_thread::sleep_for(2ms);
    // %43 is the percent-encoding of 'C', so after decoding the target carries the current code.
    HttpResponse second = get(server.port(), bootstrap_target("AB12%43D34"));  // percent-encoded
    EXPECT_EQ(second.status, 200u);
    EXPECT_EQ(second.body, "{\"data\":{\"B\":null,\"a\":{\"c\":[{\"x\":2.5,\"y\":1}],\"d\":\"\xC3\xA9\"},\"z\":1}}");
    state = server.snapshot();
    EXPECT_TRUE(state.in_progress);
    EXPECT_GT(*state.transfer_started, started);  // a second bootstrap restarts the clock
    EXPECT_EQ(state.code, kTestCode);

    // A null document is still wrapped, giving {"data":null}.
    server.state()->write()->bootstrap_data = nullptr;
    EXPECT_EQ(get(server.port(), bootstrap_target(kTestCode)).body, R"({"data":null})");
}

TEST(SyncBootstrap, HeadRunsTheHandlerAndSendsNoBody) {
    TestSyncServer server;
    HttpResponse response = get(server.port(), bootstrap_target(kTestCode), true);
    EXPECT_EQ(response.status, 200u);
    EXPECT_EQ(response.body, "");
    // content-length equals the size the GET body would have. This shows the handler ran and only
    // the body was dropped.
    EXPECT_EQ(response.header("content-length"),
              std::to_string(std::string(R"({"data":{"inspections":[],"properties":[]}})").size()));
    EXPECT_EQ(response.header("content-type"), "application/json");
    // A HEAD request also marks the transfer as in progress.
    EXPECT_TRUE(server.snapshot().in_progress);
}

TEST(SyncBootstrap, RefusesAnyOtherCodeAndChangesNothing) {
    SyncServerOptions options;
    options.wrong_code_delay = std::chrono::milliseconds(10);  // the delay has its own test
    TestSyncServer server(options);
    // Each refused code differs from the current one by letter case, by length, by an extra
    // leading character or a trailing encoded NUL; the empty code is refused too.
    for (std::string code : {"ab12cd34", "Ab12CD34", "AB12CD3", "AB12CD345", "+AB12CD34", "AB12CD34%00",
                             ""}) {
        SCOPED_TRACE(code);
        HttpResponse response = get(server.port(), bootstrap_target(code));
        EXPECT_EQ(response.status, 401u);
        EXPECT_EQ(response.body, "Code de jumelage invalide");
        EXPECT_EQ(response.header("content-type"), "text/plain; charset=utf-8");
    }
    // Refusals leave the state untouched, with no transfer marked as started.
    auto state = server.snapshot();
    EXPECT_FALSE(state.in_progress);
    EXPECT_FALSE(state.transfer_started);
}

TEST(SyncUpload, StoresTheFileDrawsANewCodeAndCompletesTheTransfer) {
    TestSyncServer server;
    ASSERT_EQ(get(server.port(), bootstrap_target(kTestCode)).status, 200u);
    // The keys in data are unsorted on purpose. The stored file shows them sorted, including
    // inside each inspection ("id" before "z").
    const std::string data =
        R"({"properties":[],"packetId":")" + kPacket + R"(","inspections":[{"z":0,"id":"i1"}]})";
    HttpResponse response = upload(server.port(), envelope_json(kTestCode, kDevice, kExportedAt, data));
    EXPECT_EQ(response.status, 200u);
    EXPECT_EQ(response.header("content-type"), "application/json");
    EXPECT_EQ(response.body, R"({"packetId":")" + kPacket + R"(","received":true})");

    // The stored name is packet id, a hyphen, device id, then .json.
    const std::string file = kPacket + "-" + kDevice + ".json";
    EXPECT_EQ(server.import_files(), std::vector<std::string>{file});  // no temporary left
    EXPECT_EQ(server.read_import(file),
              R"({"data":{"inspections":[{"id":"i1","z":0}],"packetId":")" + kPacket +
                  R"(","properties":[]},"exportedAt":")" + kExportedAt + R"("})");

    // A successful upload draws a fresh code, clears in_progress and transfer_started, and sets
    // completed.
    auto state = server.snapshot();
    EXPECT_NE(state.code, kTestCode);
    EXPECT_TRUE(is_pairing_code(state.code)) << state.code;
    EXPECT_FALSE(state.in_progress);
    EXPECT_TRUE(state.completed);
    EXPECT_FALSE(state.transfer_started);

    // The old code is retired on both routes; the new one works.
    EXPECT_EQ(upload(server.port(), envelope_json(kTestCode, kDevice, kExportedAt, data)).status, 401u);
    EXPECT_EQ(get(server.port(), bootstrap_target(kTestCode)).status, 401u);
    // The refused upload wrote nothing, and completed stays set.
    EXPECT_EQ(server.import_files().size(), 1u);
    EXPECT_TRUE(server.snapshot().completed);
    EXPECT_EQ(get(server.port(), bootstrap_target(state.code)).status, 200u);
}

TEST(SyncUpload, NeedsNoBootstrapBefore) {
    TestSyncServer server;
    // An upload alone completes a transfer; a bootstrap beforehand is optional.
    HttpResponse response = upload(server.port(), envelope_json(kTestCode, "d", "t", "{}"));
    EXPECT_EQ(response.status, 200u);
    EXPECT_TRUE(server.snapshot().completed);
}

TEST(SyncUpload, NamesTheFileFromTheSanitizedPacketAndDevice) {
    struct Case {
        std::string body;  // %s is replaced by the current code
        std::string reply;
        std::string file;
        std::string content;
    };
    const Case cases[] = {
        {envelope_json("%s", "dev-1", "pas une date", "null"), R"({"packetId":"import","received":true})",
         "import-dev-1.json", R"({"data":null,"exportedAt":"pas une date"})"},
        {envelope_json("%s", "dev-1", "t", R"({"packetId":7})"), R"({"packetId":"import","received":true})",
         "import-dev-1.json", R"({"data":{"packetId":7},"exportedAt":"t"})"},
        {envelope_json("%s", "d", "t", R"({"packetId":"____"})"), R"({"packetId":"","received":true})",
         "-d.json", R"({"data":{"packetId":"____"},"exportedAt":"t"})"},
        {envelope_json("%s", "", "t", R"({"packetId":"a_b.c/d e\u00e9-9"})"),
         R"({"packetId":"abcde-9","received":true})", "abcde-9-.json",
         "{\"data\":{\"packetId\":\"a_b.c/d e\xC3\xA9-9\"},\"exportedAt\":\"t\"}"},
        {R"(["%s","../dev","t",{"packetId":"p","b":[3,{"d":1,"c":2}],"a":0}])",
         R"({"packetId":"p","received":true})", "p-dev.json",
         R"({"data":{"a":0,"b":[3,{"c":2,"d":1}],"packetId":"p"},"exportedAt":"t"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // A fresh server for each case, because a successful upload retires kTestCode.
        TestSyncServer server;
        std::string body = c.body;
        // Puts the current code in place of the first %s.
        body.replace(body.find("%s"), 2, kTestCode);
        HttpResponse response = upload(server.port(), body);
        EXPECT_EQ(response.status, 200u);
        EXPECT_EQ(response.body, c.reply);
        EXPECT_EQ(server.import_files(), std::vector<std::string>{c.file});
        EXPECT_EQ(server.read_import(c.file), c.content);
    }
}

TEST(SyncUpload, ASecondUploadWithTheSameNameReplacesTheFirst) {
    TestSyncServer server;
    const std::string first = R"({"packetId":"p","n":1})";
    const std::string second = R"({"packetId":"p","n":2})";
    ASSERT_EQ(upload(server.port(), envelope_json(kTestCode, "d", "t", first)).status, 200u);
    // The first upload retired kTestCode, so the second must use the newly drawn code.
    const std::string code = server.snapshot().code;
    ASSERT_EQ(upload(server.port(), envelope_json(code, "d", "t2", second)).status, 200u);
    // The same packet and device give the same name, p-d.json, so the second write replaces the
    // first. One entry remains, holding n = 2 and "t2".
    EXPECT_EQ(server.import_files(), std::vector<std::string>{"p-d.json"});
    EXPECT_EQ(server.read_import("p-d.json"), R"({"data":{"n":2,"packetId":"p"},"exportedAt":"t2"})");
}

TEST(SyncUpload, TwentyAtOnceWithOneCodeStoreExactlyOne) {
    TestSyncServer server;
    constexpr int kUploads = 20;
    // All twenty connections are open before any task starts, so connection setup is not part of
    // the race.
    std::vector<std::unique_ptr<TestConnection>> connections;
    for (int i = 0; i < kUploads; ++i) {
        connections.push_back(std::make_unique<TestConnection>(server.port()));
    }
    // The barrier releases all twenty sends together, so they compete for the one code. Exactly
    // one may store its file; the other nineteen must get 401.
    std::barrier start(kUploads);
    std::vector<std::future<unsigned>> statuses;
    for (int i = 0; i < kUploads; ++i) {
        statuses.push_back(std::async(std::launch::async, [&, i] {
            std::string data = R"({"packetId":"packet-)" + std::to_string(i) + R"("})";
            std::string request = upload_request(envelope_json(kTestCode, "d", "t", data));
            start.arrive_and_wait();
            return connections[static_cast<std::size_t>(i)]->exchange(request).status;
        }));
    }
    int accepted = 0;
    int refused = 0;
    for (auto& status : statuses) {
        unsigned value = status.get();
        // A bool adds as 0 or 1. A status other than 200 or 401 lands in neither count, which
        // makes the checks below fail.
        accepted += value == 200;
        refused += value == 401;
    }
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(refused, kUploads - 1);
    EXPECT_EQ(server.import_files().size(), 1u);
}

TEST(SyncUpload, AMissingImportsFolderGives500AndLeavesTheStateForTheNextTry) {
    TestSyncServer server;
    ASSERT_EQ(get(server.port(), bootstrap_target(kTestCode)).status, 200u);
    const auto before = server.snapshot();
    // Without the imports folder, writing the upload file fails.
    std::filesystem::remove_all(server.imports_dir());

    const std::string body = envelope_json(kTestCode, "d", "t", R"({"packetId":"p"})");
    HttpResponse response = upload(server.port(), body);
    EXPECT_EQ(response.status, 500u);
    // The reply carries the OS error text with its errno, here 2.
    EXPECT_EQ(response.body, "No such file or directory (os error 2)");
    EXPECT_EQ(response.header("content-type"), "text/plain; charset=utf-8");
    // A failed write must neither retire the code nor reset the transfer, so the client can retry
    // with the same code.
    auto after = server.snapshot();
    EXPECT_EQ(after.code, kTestCode);
    EXPECT_TRUE(after.in_progress);
    EXPECT_FALSE(after.completed);
    EXPECT_EQ(after.transfer_started, before.transfer_started);

    // Once the folder is back, the very same body succeeds.
    std::filesystem::create_directories(server.imports_dir());
    EXPECT_EQ(upload(server.port(), body).status, 200u);
    EXPECT_EQ(server.import_files(), std::vector<std::string>{"p-d.json"});
}

TEST(SyncServerLock, HealthAndRefusalsAnswerWhileTheLockIsHeld) {
    TestSyncServer server;
    auto held = server.state()->write();  // as an upload writing its file would hold it

    // Each of these is answered while the write guard is held: health, preflight, unknown route,
    // wrong method, missing code, wrong content type, malformed JSON (400) and a parsable body of
    // the wrong shape (422).
    const std::pair<std::string, unsigned> answered[] = {
        {http_request("GET", "/health"), 200},
        {http_request("OPTIONS", "/api/sync"), 200},
        {http_request("GET", "/nowhere"), 404},
        {http_request("POST", "/health"), 405},
        {http_request("GET", "/api/bootstrap"), 400},
        {http_request("POST", "/api/sync", {{"content-type", "text/plain"}}, "{}"), 415},
        {upload_request("{"), 400},
        {upload_request("[]"), 422},
    };
    for (const auto& [request, status] : answered) {
        SCOPED_TRACE(request);
        TestConnection connection(server.port());
        EXPECT_EQ(connection.exchange(request).status, status);
    }

    // A bootstrap waits for the lock, without holding up the others.
    TestConnection waiting(server.port());
    // Sending and receiving are split, so the reply can be awaited on another thread while this
    // thread keeps issuing requests.
    waiting.send(http_request("GET", bootstrap_target(kTestCode)));
    auto reply = std::async(std::launch::async, [&] { return waiting.receive().status; });
    // No reply within 300 ms shows the bootstrap is blocked on the lock; the health request still
    // answers meanwhile.
    EXPECT_EQ(reply.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(get(server.port(), "/health").status, 200u);
    // Releasing the guard lets the waiting bootstrap finish with 200.
    held.reset();
    EXPECT_EQ(reply.get(), 200u);
}

}  // namespace
