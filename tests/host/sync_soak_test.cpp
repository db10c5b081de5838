// A few thousand random and malformed requests against a live server on 127.0.0.1; afterwards
// it must still answer the health route and accept a valid upload. Bounded in count, seeded.
#include "host/support/sync_test_server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <random>
#include <thread>

#include <sys/socket.h>
#include <sys/time.h>

using namespace quartela::host::sync;
using namespace quartela::host::testing;

namespace {

// Four threads times 750 gives 3000 requests in all. Each request opens its own connection through
// send_and_drain, so up to four are in flight against the server at once.
constexpr int kClients = 4;
constexpr int kRequestsPerClient = 750;

// Sends the bytes, ends the sending side and reads whatever comes back until the server
// closes (60 s at most): a malformed request must end in a reply or a close, never a hang.
bool send_and_drain(std::uint16_t port, const std::string& bytes) {
    // A fresh io_context and socket on every call, so no connection state carries over between
    // requests. connect has no error_code argument, so a refused connection throws rather than
    // returning false.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), port});
    // SO_RCVTIMEO makes a blocking read_some fail once 60 s pass with nothing received. That error
    // is neither eof nor reset, so the loop reports it as a hang.
    timeval timeout{60, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    boost::system::error_code error;
    // Errors from write and shutdown are not checked, since the server may close early on a bad
    // request. read_some overwrites error, so only the read loop decides the outcome.
    boost::asio::write(socket, boost::asio::buffer(bytes), error);
    // Half-closing tells the server no more bytes are coming, so a request cut short mid-head or
    // mid-body meets end of input instead of waiting for the rest.
    socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, error);
    char scratch[4096];
    for (;;) {
        // Received bytes are discarded. The loop keeps reading as long as data arrives without
        // error.
        socket.read_some(boost::asio::buffer(scratch), error);
        // A clean close and a reset both count as the server having dealt with the request.
        if (error == boost::asio::error::eof || error == boost::asio::error::connection_reset) {
            return true;
        }
        if (error) return false;
    }
}

// Produces a repeatable stream of request byte strings from one mt19937 seed. next picks one of
// six shapes with equal odds, so each shape makes up about 500 of the 3000 requests.
class RequestMaker {
public:
    explicit RequestMaker(unsigned seed) : random_(seed) {}

    std::string next() {
        switch (pick(6)) {
            case 0: return random_bytes(pick(600));
            case 1: return mutate(valid_request());
            case 2: return truncate(valid_request());
            case 3: return chunked_garbage();
            case 4: return odd_head();
            // Two requests in one stream, the second one mutated. The server must handle a good
            // request followed by a broken one on the same connection.
            default: return valid_request() + mutate(valid_request());  // pipelined
        }
    }

private:
    // Returns a uniform value from 0 to n - 1. n must be at least 1, because n - 1 would wrap
    // around to the largest size_t for n = 0. mutate calls it with text.size() only while the text
    // is non-empty.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    std::string random_bytes(std::size_t n) {
        std::string bytes(n, '\0');
        for (auto& b : bytes) b = static_cast<char>(pick(256));
        return bytes;
    }

    std::string valid_request() {
        // The code is fixed. Once an upload is accepted, the server draws a new code, so later
        // uploads built here are refused.
        const std::string envelope = envelope_json("AB12CD34", "dev", "t", R"({"packetId":"soak","a":[1,{"b":null}]})");
        switch (pick(6)) {
            case 0: return http_request("GET", "/health");
            case 1: return http_request("GET", "/api/bootstrap?code=AB12CD34");
            case 2: return http_request("OPTIONS", "/api/sync", {{"origin", "x"}});
            case 3: return upload_request(envelope);
            case 4: return http_request("HEAD", "/api/bootstrap?code=WRONG");
            // A well-formed envelope whose payload is nested arrays instead of an object.
            default: return upload_request("[\"AB12CD34\",\"d\",\"t\",[[[[{}]]]]]");
        }
    }

    // Makes 1 to 8 edits at random positions, stopping early if erasures empty the text. Each edit
    // either overwrites one byte, erases up to 8 bytes (erase stops at the end of the text),
    // inserts 1 to 8 random bytes, or inserts 1 to 3 copies of one delimiter.
    std::string mutate(std::string text) {
        std::size_t edits = 1 + pick(8);
        for (std::size_t i = 0; i < edits && !text.empty(); ++i) {
            std::size_t at = pick(text.size());
            switch (pick(4)) {
                case 0: text[at] = static_cast<char>(pick(256)); break;
                case 1: text.erase(at, 1 + pick(8)); break;
                case 2: text.insert(at, random_bytes(1 + pick(8))); break;
                // The literal has 11 characters before its terminator, so pick(11) chooses among
                // them and never the trailing NUL.
                default: text.insert(at, std::string(1 + pick(3), "\r\n:;{}[]\",%"[pick(11)])); break;
            }
        }
        return text;
    }

    // pick(size + 1) ranges from 0 to size, so the result can be empty or the whole request
    // unchanged.
    std::string truncate(const std::string& text) { return text.substr(0, pick(text.size() + 1)); }

    // A chunked POST head followed by 0 to 4 chunks. Each declared hex size (0 to 63) is unrelated
    // to the 0 to 79 random bytes that follow it. About one chunk in three drops its closing CRLF,
    // and half the bodies lack the final zero-size chunk.
    std::string chunked_garbage() {
        std::string text = "POST /api/sync HTTP/1.1\r\ncontent-type: application/json\r\n"
                           "transfer-encoding: chunked\r\n\r\n";
        std::size_t chunks = pick(5);
        for (std::size_t i = 0; i < chunks; ++i) {
            char size[32];
            // %zx prints a size_t in lowercase hex; for example, 47 becomes "2f".
            std::snprintf(size, sizeof size, "%zx", pick(64));
            text += std::string(size) + (pick(4) == 0 ? ";ext=1" : "") + "\r\n" +
                    random_bytes(pick(80)) + (pick(3) == 0 ? "" : "\r\n");
        }
        if (pick(2) == 0) text += "0\r\n\r\n";
        return text;
    }

    // Combines eight methods, eight targets and HTTP/1.0 to 1.2 with 0 to 5 header lines. The
    // header lines are drawn from lengths and encodings that can contradict each other or
    // overflow.
    std::string odd_head() {
        const char* methods[] = {"GET", "POST", "HEAD", "OPTIONS", "PUT", "get", "G\x01T", ""};
        const char* targets[] = {"/health", "/api/sync", "/api/bootstrap?code=%", "*", "",
                                 "/api/bootstrap?&&code=&", "/x?a=b",
                                 "http://127.0.0.1/health"};
        std::string text = std::string(methods[pick(8)]) + " " + targets[pick(8)] + " HTTP/1." +
                           std::to_string(pick(3)) + "\r\n";
        std::size_t headers = pick(6);
        for (std::size_t i = 0; i < headers; ++i) {
            const char* names[] = {"content-length", "content-type", "transfer-encoding",
                                   "expect", "connection", "x"};
            const char* values[] = {"5", "-1", "99999999999999999999", "chunked", "100-continue",
                                    "close", "application/json", "", " \t"};
            text += std::string(names[pick(6)]) + ":" + values[pick(9)] + "\r\n";
        }
        // About one head in ten gets a single header line with 71680 bytes of 'a'.
        if (pick(10) == 0) text += "x: " + std::string(70 * 1024, 'a') + "\r\n";
        // The blank line ends the head. Up to 39 random bytes follow as a body that need not match
        // any declared length.
        return text + "\r\n" + random_bytes(pick(40));
    }

    std::mt19937 random_;
};

TEST(SyncServerSoak, SurvivesThousandsOfMalformedRequests) {
    SyncServerOptions options;
    options.body_limit = 64 * 1024;
    // Most requests after the first accepted upload carry a code that is no longer current.
    options.wrong_code_delay = std::chrono::milliseconds(5);
    TestSyncServer server(options);
    std::vector<std::thread> clients;
    // Atomic because the four client threads increment it concurrently.
    std::atomic<int> hung{0};
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&, client] {
            // Seeds 1234 to 1237 give each client a different sequence, and the same sequence on
            // every run of the same build.
            RequestMaker maker(1234u + static_cast<unsigned>(client));
            for (int i = 0; i < kRequestsPerClient; ++i) {
                if (!send_and_drain(server.port(), maker.next())) ++hung;
            }
        });
    }
    // All clients must finish before the hang count and the health check are read.
    for (auto& client : clients) client.join();
    EXPECT_EQ(hung.load(), 0);

    // These checks run only after every soak request has ended, and show the server still serves
    // normally.
    TestConnection connection(server.port());
    HttpResponse health = connection.exchange(http_request("GET", "/health"));
    EXPECT_EQ(health.status, 200u);
    EXPECT_EQ(health.body, "quartela-local-sync-v1");
    // The current code is read back, because uploads during the soak may have replaced the
    // starting one.
    const std::string code = server.snapshot().code;
    HttpResponse upload = connection.exchange(
        upload_request(envelope_json(code, "after-soak", "t", R"({"packetId":"final"})")));
    EXPECT_EQ(upload.status, 200u) << upload.body;
    // The file name joins packet id and device id with a hyphen, "final" + "-" + "after-soak". The
    // stored keys come out sorted, "data" before "exportedAt".
    EXPECT_EQ(server.read_import("final-after-soak.json"),
              R"({"data":{"packetId":"final"},"exportedAt":"t"})");
}

}  // namespace
