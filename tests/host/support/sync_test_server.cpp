/*
 * A test sync server and raw HTTP client helpers. TestSyncServer builds a pairing state with the
 * fixed test code and an imports folder in a new temporary directory, then starts a SyncServer on
 * loopback with a system-chosen port on a runtime of its own. Its destructor tears this down in
 * reverse. TestConnection sends bytes as given and parses responses with Beast, and the free
 * functions build request and envelope texts.
 */
#include "host/support/sync_test_server.hpp"

#include "json/json_io.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace quartela::host::testing {

namespace http = boost::beast::http;
using boost::asio::ip::tcp;

// The address and port given here are replaced by the other constructor; the default limit 1 << 20
// is 1,048,576 bytes.
TestSyncServer::TestSyncServer(std::uint64_t body_limit)
    : TestSyncServer(sync::SyncServerOptions{{}, 0, body_limit}) {}

TestSyncServer::TestSyncServer(sync::SyncServerOptions options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quartela-sync-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    imports_dir_ = root_ / "imports";
    std::filesystem::create_directories(imports_dir_);
    runtime_ = std::make_unique<shell::Runtime>(4, 2);
    state_ = host::make_pairing_state(kTestCode, imports_dir_);
    options.address = boost::asio::ip::address_v4::loopback();
    options.port = 0;
    server_ = std::make_unique<sync::SyncServer>(*runtime_, state_, options);
    // The chosen port can be read once the server is built and before it starts.
    port_ = server_->local_endpoint().port();
    server_->start();
}

// The server is stopped and the runtime shut down before the folder its state points to is
// removed.
TestSyncServer::~TestSyncServer() {
    server_->stop();
    runtime_->shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

host::PairingState TestSyncServer::snapshot() const {
    auto guard = state_->read();
    return *guard;
}

std::vector<std::string> TestSyncServer::import_files() const {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code form turns a missing folder into an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(imports_dir_, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TestSyncServer::read_import(const std::string& name) const {
    // A missing file reads as empty text.
    std::ifstream file(imports_dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> HttpResponse::header(const std::string& name) const {
    auto found = headers.find(name);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

TestConnection::TestConnection(std::uint16_t port) : socket_(io_) {
    socket_.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
    // A test that waits for a reply that never comes fails instead of hanging.
    timeval timeout{60, 0};
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

void TestConnection::send(std::string_view bytes) {
    boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()));
}

void TestConnection::finish_sending() { socket_.shutdown(tcp::socket::shutdown_send); }

HttpResponse TestConnection::receive(bool head) {
    http::response_parser<http::string_body> parser;
    // Removes the parser's default body size limit so large replies can be read whole.
    parser.body_limit(boost::none);
    // A HEAD reply has headers but no body, and the parser must be told so.
    parser.skip(head);
    // Bytes read past this response stay in buffer_ for the next receive.
    http::read(socket_, buffer_, parser);
    const auto& message = parser.get();
    HttpResponse response;
    response.status = message.result_int();
    for (const auto& field : message) {
        // In the map, the first of repeated header names wins.
        response.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    }
    response.body = message.body();
    response.keep_alive = message.keep_alive();
    return response;
}

bool TestConnection::closed_by_server() {
    timeval timeout{60, 0};
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Bytes already buffered from earlier reads are dropped before reading on to the end of the
    // stream.
    buffer_.consume(buffer_.size());
    char scratch[4096];
    for (;;) {
        boost::system::error_code error;
        socket_.read_some(boost::asio::buffer(scratch), error);
        // An orderly end or a reset both mean the server closed the connection; data just loops
        // on.
        if (error == boost::asio::error::eof || error == boost::asio::error::connection_reset) {
            return true;
        }
        // Any other error, such as the 60-second receive timeout, means the connection is still
        // open.
        if (error) return false;  // timed out: still open
    }
}

std::string http_request(std::string_view method, std::string_view target,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         std::string_view body) {
    std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nhost: 127.0.0.1\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    // For example, a body "{}" adds "content-length: 2"; an empty body adds no length header.
    if (!body.empty()) text += "content-length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n";
    text += body;
    return text;
}

std::string upload_request(std::string_view body) {
    return http_request("POST", "/api/sync", {{"content-type", "application/json"}}, body);
}

std::string envelope_json(std::string_view code, std::string_view device_id,
                          std::string_view exported_at, std::string_view data_json) {
    std::string text = "{\"code\":";
    // Text fields go through the JSON string writer, while data_json is inserted as given, so it
    // must already be valid JSON.
    json::write_string(code, text);
    text += ",\"device_id\":";
    json::write_string(device_id, text);
    text += ",\"exported_at\":";
    json::write_string(exported_at, text);
    text += ",\"data\":";
    text += data_json;
    text += "}";
    return text;
}

}  // namespace quartela::host::testing
