// The sync server's HTTP layer over real connections on 127.0.0.1: preflight, routing,
// cross-origin headers, HEAD, refusals of the request readers, body limit, framing errors
// and keep-alive.
#include "host/support/sync_test_server.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quartela::host::sync;
using namespace quartela::host::testing;

namespace {

// The exact Vary value expected on every reply, preflight or not.
const std::string kVary = "origin, access-control-request-method, access-control-request-headers";
const std::string kText = "text/plain; charset=utf-8";
// 22 bytes long, hence the content-length "22" of every health reply, HEAD included.
const std::string kHealthTag = "quartela-local-sync-v1";

// head tells exchange that the reply carries no body even though content-length is set; status has
// no default, so each case must set it.
struct Expected {
    std::string request;
    bool head = false;
    unsigned status;
    std::string body;
    // Headers that must be there with this value (or must be absent: nullopt).
    std::vector<std::pair<std::string, std::optional<std::string>>> headers;
    // A body left unread: the reply ends the connection.
    bool closes = false;
};

// A preflight reply is empty: content-length 0, no content-type, and the allowed method and header
// lists.
const std::vector<std::pair<std::string, std::optional<std::string>>> kPreflight = {
    {"access-control-allow-methods", "POST,GET,OPTIONS"},
    {"access-control-allow-headers", "content-type"},
    {"content-type", std::nullopt},
    {"content-length", "0"},
};
// Added to every non-preflight case, so the allow lists must appear only on replies to OPTIONS.
const std::pair<std::string, std::optional<std::string>> kNoPreflight[] = {
    {"access-control-allow-methods", std::nullopt},
    {"access-control-allow-headers", std::nullopt},
};

// Checks the status and body, then the case's own headers, then the rules every reply keeps.
void check(const HttpResponse& response, const Expected& expected) {
    EXPECT_EQ(response.status, expected.status);
    EXPECT_EQ(response.body, expected.body);
    // The cross-origin headers are on every reply, names in lower case.
    EXPECT_EQ(response.header("access-control-allow-origin"), "*");
    EXPECT_EQ(response.header("vary"), kVary);
    for (const auto& [name, value] : expected.headers) {
        EXPECT_EQ(response.header(name), value) << name;
    }
    // No header name may hold an uppercase ASCII letter.
    for (const auto& [name, value] : response.headers) {
        EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << name;
    }
    // These cross-origin headers must never be sent, on any route or status.
    for (const char* name : {"access-control-allow-credentials",
                                      "access-control-expose-headers", "access-control-max-age",
                                      "access-control-allow-private-network"}) {
        EXPECT_FALSE(response.header(name)) << name;
    }
}

std::vector<Expected> routing_and_refusal_cases() {
    const std::string valid = envelope_json("WRONG123", "d", "t", "{}");
    const std::string upload_body = envelope_json(kTestCode, "d", "t", "{}");
    // Takes the list by value and appends the two absent allow headers to that copy.
    auto with_no_preflight = [](std::vector<std::pair<std::string, std::optional<std::string>>> h) {
        h.insert(h.end(), std::begin(kNoPreflight), std::end(kNoPreflight));
        return h;
    };
    // Each length is the byte count of the body, e.g. "Code de jumelage invalide" is 25 bytes.
    auto text_reply = [&](std::string length) {
        return with_no_preflight({{"content-type", kText}, {"content-length", length}});
    };
    // allow holds the permitted methods on a 405 and is nullopt, so absent, on a 404.
    auto empty_reply = [&](std::optional<std::string> allow) {
        return with_no_preflight(
            {{"content-type", std::nullopt}, {"content-length", "0"}, {"allow", allow}});
    };
    // The cases show exact, case-sensitive paths and method names ("get" gives 405), routing by
    // path for an absolute-form target, and query and body refusals prefixed with the reader's own
    // message; closes is set wherever the reply comes with the sent body left unread.
    return {
        // preflight on any path, with or without the request's cross-origin headers
        {http_request("OPTIONS", "/api/sync",
                      {{"origin", "http://phone"}, {"access-control-request-method", "POST"},
                       {"access-control-request-headers", "content-type"}}),
         false, 200, "", kPreflight},
        {http_request("OPTIONS", "/nowhere", {{"origin", "null"}}), false, 200, "", kPreflight},
        {http_request("OPTIONS", "/api/sync"), false, 200, "", kPreflight},
        {http_request("OPTIONS", "*"), false, 200, "", kPreflight},
        // health
        {http_request("GET", "/health"), false, 200, kHealthTag, text_reply("22")},
        {http_request("GET", "/health?anything=1", {{"origin", "http://phone"}}), false, 200,
         kHealthTag, text_reply("22")},
        {http_request("HEAD", "/health"), true, 200, "", text_reply("22")},
        {http_request("GET", "http://127.0.0.1:38651/health"), false, 200, kHealthTag, text_reply("22")},
        // routing: exact, case-sensitive paths; methods
        {http_request("GET", "/health/"), false, 404, "", empty_reply(std::nullopt)},
        {http_request("GET", "/Health"), false, 404, "", empty_reply(std::nullopt)},
        {http_request("GET", "/"), false, 404, "", empty_reply(std::nullopt)},
        {http_request("POST", "/api/sync/", {{"content-type", "application/json"}}, valid), false,
         404, "", empty_reply(std::nullopt), true},
        {http_request("DELETE", "/nowhere"), false, 404, "", empty_reply(std::nullopt)},
        {http_request("POST", "/health"), false, 405, "", empty_reply("GET,HEAD")},
        {http_request("PUT", "/api/bootstrap?code=AB12CD34"), false, 405, "", empty_reply("GET,HEAD")},
        {http_request("get", "/health"), false, 405, "", empty_reply("GET,HEAD")},
        {http_request("GET", "/api/sync"), false, 405, "", empty_reply("POST")},
        {http_request("HEAD", "/api/sync"), false, 405, "", empty_reply("POST")},
        {http_request("PATCH", "/api/sync", {{"content-type", "application/json"}}, upload_body),
         false, 405, "", empty_reply("POST"), true},
        // the query reader
        {http_request("GET", "/api/bootstrap"), false, 400,
         "Failed to deserialize query string: missing field `code`", text_reply("56")},
        {http_request("GET", "/api/bootstrap?"), false, 400,
         "Failed to deserialize query string: missing field `code`", text_reply("56")},
        {http_request("GET", "/api/bootstrap?Code=AB12CD34"), false, 400,
         "Failed to deserialize query string: missing field `code`", text_reply("56")},
        {http_request("GET", "/api/bootstrap?code=AB12CD34&code=AB12CD34"), false, 400,
         "Failed to deserialize query string: duplicate field `code`", text_reply("58")},
        {http_request("HEAD", "/api/bootstrap"), true, 400, "", text_reply("56")},
        {http_request("GET", "/api/bootstrap?code=ab12cd34"), false, 401,
         "Code de jumelage invalide", text_reply("25")},
        {http_request("GET", "/api/bootstrap?code=AB12CD3"), false, 401,
         "Code de jumelage invalide", text_reply("25")},
        {http_request("GET", "/api/bootstrap?code=AB12CD34%20"), false, 401,
         "Code de jumelage invalide", text_reply("25")},
        {http_request("HEAD", "/api/bootstrap?code=X"), true, 401, "", text_reply("25")},
        // the body reader
        {http_request("POST", "/api/sync", {{"content-type", "text/plain"}}, upload_body), false,
         415, "Expected request with `Content-Type: application/json`", text_reply("54"), true},
        {http_request("POST", "/api/sync", {}, upload_body), false, 415,
         "Expected request with `Content-Type: application/json`", text_reply("54"), true},
        {http_request("POST", "/api/sync", {{"content-type", "application/json; charset=\xC3\xA9"}}, upload_body),
         false, 415, "Expected request with `Content-Type: application/json`", text_reply("54"), true},
        {http_request("POST", "/api/sync", {{"content-type", "json"}}, upload_body), false, 415,
         "Expected request with `Content-Type: application/json`", text_reply("54"), true},
        {http_request("POST", "/api/sync",
                      {{"content-type", "text/plain"}, {"content-type", "application/json"}},
                      upload_body),
         false, 415, "Expected request with `Content-Type: application/json`", text_reply("54"), true},
        {http_request("POST", "/api/sync", {{"content-type", "application/json"}}), false, 400,
         "Failed to parse the request body as JSON: EOF while parsing a value at line 1 column 0",
         text_reply("86")},
        {upload_request(valid + "x"), false, 400,
         "Failed to parse the request body as JSON: trailing characters at line 1 column 64",
         text_reply("81")},
        {upload_request(R"(["C","d","t"])"), false, 422,
         "Failed to deserialize the JSON body into the target type: invalid length 3, expected "
         "struct SyncEnvelope with 4 elements at line 1 column 13",
         text_reply("140")},
        {upload_request(R"({"code":"C","device_id":"d","exported_at":"t"})"), false, 422,
         "Failed to deserialize the JSON body into the target type: missing field `data` at line 1 "
         "column 46",
         text_reply("98")},
        {upload_request(R"({"code":5,"device_id":"d","exported_at":"t","data":1})"), false, 422,
         "Failed to deserialize the JSON body into the target type: code: invalid type: integer "
         "`5`, expected a string at line 1 column 9",
         text_reply("127")},
        {upload_request(R"({"code":"C","code":"C"})"), false, 422,
         "Failed to deserialize the JSON body into the target type: duplicate field `code` at line "
         "1 column 18",
         text_reply("100")},
        {upload_request(valid), false, 401, "Code de jumelage invalide", text_reply("25")},
        {upload_request(R"(["ab12cd34","d","t",null])"), false, 401, "Code de jumelage invalide",
         text_reply("25")},
    };
}

// The cases hold wrong codes; the delay of their refusal has its own test.
SyncServerOptions quick_code_refusals() {
    // 10 ms keeps the many 401 cases quick while still going through the delay path.
    SyncServerOptions options;
    options.wrong_code_delay = std::chrono::milliseconds(10);
    return options;
}

// Each case gets a fresh connection, so no case depends on the one before.
TEST(SyncServerHttp, AnswersEachRequestWithItsStatusHeadersAndBody) {
    TestSyncServer server(quick_code_refusals());
    for (const auto& expected : routing_and_refusal_cases()) {
        SCOPED_TRACE(expected.request.substr(0, 200));
        TestConnection connection(server.port());
        check(connection.exchange(expected.request, expected.head), expected);
    }
    // None of them changed anything.
    EXPECT_TRUE(server.import_files().empty());
    auto state = server.snapshot();
    EXPECT_EQ(state.code, kTestCode);
    EXPECT_FALSE(state.in_progress);
    EXPECT_FALSE(state.completed);
}

// The cases run twice on one connection to show each reply, refusals included, leaves it usable; a
// case that closes gets a new connection.
TEST(SyncServerHttp, ServesManyRequestsOnOneKeptAliveConnection) {
    TestSyncServer server(quick_code_refusals());
    auto connection = std::make_unique<TestConnection>(server.port());
    for (int round = 0; round < 2; ++round) {
        for (const auto& expected : routing_and_refusal_cases()) {
            SCOPED_TRACE(expected.request.substr(0, 200));
            HttpResponse response = connection->exchange(expected.request, expected.head);
            check(response, expected);
            if (expected.closes) {
                EXPECT_EQ(response.header("connection"), "close");
                EXPECT_TRUE(connection->closed_by_server());
                connection = std::make_unique<TestConnection>(server.port());
            } else {
                // Keep-alive is implicit for HTTP/1.1: no connection header is sent.
                EXPECT_TRUE(response.keep_alive);
                EXPECT_FALSE(response.header("connection"));
            }
        }
    }
    // Pipelined: two requests sent at once, answered in order.
    connection->send(http_request("GET", "/health") + http_request("GET", "/nowhere"));
    EXPECT_EQ(connection->receive().status, 200u);
    EXPECT_EQ(connection->receive().status, 404u);
}

// A "connection: close" request, and an HTTP/1.0 request without keep-alive, are each answered in
// full and then closed by the server.
TEST(SyncServerHttp, ClosesWhenTheClientAsksOrSpeaksHttp10) {
    TestSyncServer server;
    {
        TestConnection connection(server.port());
        HttpResponse response =
            connection.exchange(http_request("GET", "/health", {{"connection", "close"}}));
        EXPECT_EQ(response.status, 200u);
        EXPECT_EQ(response.header("connection"), "close");
        EXPECT_TRUE(connection.closed_by_server());
    }
    {
        TestConnection connection(server.port());
        HttpResponse response = connection.exchange("GET /health HTTP/1.0\r\n\r\n");
        EXPECT_EQ(response.status, 200u);
        EXPECT_EQ(response.body, kHealthTag);
        EXPECT_TRUE(connection.closed_by_server());
    }
}

TEST(SyncServerHttp, RefusesTheMediaTypeBeforeReadingTheBody) {
    TestSyncServer server;
    // Only the head is sent: the refusal must come without the promised body.
    TestConnection connection(server.port());
    HttpResponse response = connection.exchange(
        "POST /api/sync HTTP/1.1\r\ncontent-type: text/plain\r\ncontent-length: 500\r\n\r\n");
    EXPECT_EQ(response.status, 415u);
    EXPECT_EQ(response.body, "Expected request with `Content-Type: application/json`");
    // The 500 promised bytes were never read, so the connection cannot be reused.
    EXPECT_EQ(response.header("connection"), "close");
}

// After "expect: 100-continue", a body with an accepted media type gets an interim 100 before the
// final 401 on the same connection; with a refused media type the final 415 comes first.
TEST(SyncServerHttp, AnswersContinueOnlyForABodyItWillRead) {
    TestSyncServer server;
    const std::string body = envelope_json("WRONG123", "d", "t", "null");
    TestConnection connection(server.port());
    connection.send("POST /api/sync HTTP/1.1\r\ncontent-type: application/json\r\nexpect: "
                    "100-continue\r\ncontent-length: " +
                    std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(connection.receive().status, 100u);
    connection.send(body);
    EXPECT_EQ(connection.receive().status, 401u);

    TestConnection refused(server.port());
    HttpResponse response =
        refused.exchange("POST /api/sync HTTP/1.1\r\ncontent-type: text/html\r\nexpect: "
                         "100-continue\r\ncontent-length: 10\r\n\r\n");
    EXPECT_EQ(response.status, 415u);
}

// A valid envelope padded with blanks to exactly `size` bytes.
std::string envelope_of_size(std::size_t size, const std::string& code = kTestCode) {
    std::string body = envelope_json(code, "dev", "t", R"({"packetId":"limit"})");
    body.resize(size, ' ');
    return body;
}

// Each chunk size is written in hex, e.g. 1000 gives "3e8"; the last piece may be shorter, and a
// zero chunk ends the body.
std::string chunked_upload(const std::string& body, std::size_t chunk) {
    std::string text = "POST /api/sync HTTP/1.1\r\ncontent-type: application/json\r\n"
                       "transfer-encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        std::string piece = body.substr(at, chunk);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        text += size + piece + "\r\n";
    }
    return text + "0\r\n\r\n";
}

// 4097 bytes are refused whether announced by content-length, split into 1000-byte chunks, or sent
// as one chunk of 4097.
TEST(SyncServerHttp, AcceptsABodyOfExactlyTheLimitAndRefusesOneByteMore) {
    const std::size_t limit = 4096;
    TestSyncServer server(limit);
    const std::string too_large = "Failed to buffer the request body: length limit exceeded";
    struct Case {
        std::string request;
        unsigned status;
    };
    const Case refused[] = {
        {upload_request(envelope_of_size(limit + 1)), 413},
        {chunked_upload(envelope_of_size(limit + 1), 1000), 413},
        {chunked_upload(envelope_of_size(limit + 1), limit + 1), 413},
    };
    for (const auto& c : refused) {
        TestConnection connection(server.port());
        HttpResponse response = connection.exchange(c.request);
        EXPECT_EQ(response.status, 413u);
        EXPECT_EQ(response.body, too_large);
        EXPECT_EQ(response.header("access-control-allow-origin"), "*");
    }
    // The length announced is enough: the refusal comes before any body byte is sent.
    TestConnection announced(server.port());
    HttpResponse early = announced.exchange(
        "POST /api/sync HTTP/1.1\r\ncontent-type: application/json\r\ncontent-length: " +
        std::to_string(limit + 1) + "\r\n\r\n");
    EXPECT_EQ(early.status, 413u);
    EXPECT_TRUE(server.import_files().empty());

    TestConnection accepted(server.port());
    // The code is read again from the state before the second upload; both uploads have the same
    // packet and device, so the folder lists one name.
    EXPECT_EQ(accepted.exchange(upload_request(envelope_of_size(limit))).status, 200u);
    std::string second_code = server.snapshot().code;
    EXPECT_EQ(accepted.exchange(chunked_upload(envelope_of_size(limit, second_code), 1000)).status,
              200u);
    EXPECT_EQ(server.import_files(), std::vector<std::string>{"limit-dev.json"});
}

// Each broken framing gets 400, a close, and a reason after the fixed prefix; the size check shows
// that reason is not empty.
TEST(SyncServerHttp, RefusesBrokenChunkedFramingWith400) {
    TestSyncServer server;
    const std::string head = "POST /api/sync HTTP/1.1\r\ncontent-type: application/json\r\n"
                             "transfer-encoding: chunked\r\n\r\n";
    const std::string body = envelope_json(kTestCode, "d", "t", "null");
    const std::string broken[] = {
        head + "zz\r\n" + body + "\r\n0\r\n\r\n",                 // size is not hexadecimal
        head + "5\r\n" + body + "\r\n0\r\n\r\n",                  // chunk longer than its size
        head + "4\r\n" + body.substr(0, 4) + "XX0\r\n\r\n",       // no line end after the data
        head + "ffffffffffffffffff\r\n",                          // size overflows
    };
    for (const auto& request : broken) {
        SCOPED_TRACE(request);
        TestConnection connection(server.port());
        HttpResponse response = connection.exchange(request);
        EXPECT_EQ(response.status, 400u);
        EXPECT_EQ(response.body.rfind("Failed to buffer the request body: ", 0), 0u)
            << response.body;
        EXPECT_GT(response.body.size(), std::string("Failed to buffer the request body: ").size());
        EXPECT_EQ(response.header("content-type"), kText);
        EXPECT_TRUE(connection.closed_by_server());
    }
    // The peer stops in the middle of the body.
    TestConnection cut(server.port());
    // Chunk size 0x100 announces 256 bytes, only 10 follow, and finish_sending ends the peer's
    // side, giving "partial message".
    cut.send(head + "100\r\n" + body.substr(0, 10));
    cut.finish_sending();
    HttpResponse response = cut.receive();
    EXPECT_EQ(response.status, 400u);
    EXPECT_EQ(response.body, "Failed to buffer the request body: partial message");
    // The same with a body of announced length.
    TestConnection short_body(server.port());
    short_body.send("POST /api/sync HTTP/1.1\r\ncontent-type: application/json\r\ncontent-length: 100\r\n\r\n" +
                    body.substr(0, 10));
    short_body.finish_sending();
    response = short_body.receive();
    EXPECT_EQ(response.status, 400u);
    EXPECT_EQ(response.body, "Failed to buffer the request body: partial message");
    EXPECT_TRUE(server.import_files().empty());
    EXPECT_EQ(server.snapshot().code, kTestCode);
}

// A bad request line, an unknown version, a header without a colon, both framings at once, or a
// non-numeric length each get 400 and a close.
TEST(SyncServerHttp, RefusesRequestsItCannotFrame) {
    TestSyncServer server;
    const std::string cases[] = {
        "GARBAGE\r\n\r\n",
        "GET /health HTTP/9.9\r\n\r\n",
        "GET /health HTTP/1.1\r\nbad header\r\n\r\n",
        "POST /api/sync HTTP/1.1\r\ncontent-length: 5\r\ntransfer-encoding: chunked\r\n\r\n",
        "POST /api/sync HTTP/1.1\r\ncontent-length: x\r\n\r\n",
    };
    for (const auto& request : cases) {
        SCOPED_TRACE(request);
        TestConnection connection(server.port());
        HttpResponse response = connection.exchange(request);
        EXPECT_EQ(response.status, 400u);
        EXPECT_TRUE(connection.closed_by_server());
    }
    TestConnection huge(server.port());
    // A 70 KiB header value is more head than the server takes, which it answers with 431.
    HttpResponse response = huge.exchange("GET /health HTTP/1.1\r\nx: " +
                                          std::string(70 * 1024, 'a') + "\r\n\r\n");
    EXPECT_EQ(response.status, 431u);
}

}  // namespace

namespace {

// 262144000 bytes is 250 × 1024 × 1024.
TEST(SyncServerHttp, TheRealLimitAdmits262144000BytesExactly) {
    ASSERT_EQ(SYNC_BODY_LIMIT, 262'144'000u);
    TestSyncServer server(SYNC_BODY_LIMIT);
    std::string body = envelope_json(kTestCode, "dev", "t", R"({"packetId":"big","blob":""})");
    const std::string tail = "\"}}";
    // Dropping the three closing bytes "}} leaves the body open inside the empty blob string, so
    // the 'A' filler lands in that string.
    body.resize(body.size() - tail.size());  // the filler goes inside the "blob" string
    body.resize(SYNC_BODY_LIMIT - tail.size(), 'A');
    body += tail;
    // Restoring the tail makes valid JSON of exactly the limit.
    ASSERT_EQ(body.size(), SYNC_BODY_LIMIT);

    TestConnection connection(server.port());
    HttpResponse response = connection.exchange(upload_request(body));
    EXPECT_EQ(response.status, 200u) << response.body;
    EXPECT_EQ(server.import_files(), std::vector<std::string>{"big-dev.json"});

    TestConnection over(server.port());
    // One byte more, announced by content-length, is refused before any body byte is sent.
    HttpResponse refused = over.exchange(
        "POST /api/sync HTTP/1.1\r\ncontent-type: application/json\r\ncontent-length: 262144001\r\n\r\n");
    EXPECT_EQ(refused.status, 413u);
    EXPECT_EQ(refused.body, "Failed to buffer the request body: length limit exceeded");
}

}  // namespace

namespace {

// The program's start: with no default route the server listens on 127.0.0.1; with the port
// taken no server runs and nothing is thrown.
TEST(SyncServerStart, FallsBackToLoopbackAndEndsSilentlyWhenThePortIsTaken) {
    quartela::shell::Runtime runtime(2, 1);
    // The imports folder does not exist; no upload is made in this test.
    auto state = quartela::host::make_pairing_state(kTestCode, "/nonexistent/imports");
    // Both tables are empty, so there is no default route and no interface address, and
    // sync_bind_address falls back to loopback.
    const quartela::host::NetworkTables no_default_route{
        [] { return std::vector<quartela::host::RouteEntry>{}; },
        [] { return std::vector<quartela::host::InterfaceAddress>{}; }};

    // A free port on 127.0.0.1, found by binding 0 and releasing it.
    std::uint16_t port;
    {
        // Binding port 0 lets the system pick a free port; the probe closes at the end of the
        // block, so the server can bind that port.
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor probe(
            io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        port = probe.local_endpoint().port();
    }
    EXPECT_EQ(sync_bind_address(no_default_route), boost::asio::ip::address_v4::loopback());
    SyncServerOptions options{sync_bind_address(no_default_route), port};
    // The returned handle tests true once the server listens.
    auto server = start_sync_server(runtime, state, options);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->local_endpoint().address(), boost::asio::ip::address_v4::loopback());
    TestConnection connection(port);
    EXPECT_EQ(connection.exchange(http_request("GET", "/health")).body, kHealthTag);

    // The same port again: taken.
    EXPECT_FALSE(start_sync_server(runtime, state, options));
    runtime.shutdown();  // ends the first server
}

}  // namespace
