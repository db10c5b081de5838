// A sync server on 127.0.0.1 and a free port, with its own runtime, pairing state and
// imports folder in a temporary directory; and a plain HTTP client that sends raw bytes.
#pragma once

#include "host/pairing_state.hpp"
#include "host/sync/sync_server.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quartela::host::testing {

inline constexpr const char* kTestCode = "AB12CD34";

class TestSyncServer {
public:
    explicit TestSyncServer(std::uint64_t body_limit = 1 << 20);
    // The server with these options on 127.0.0.1 and a free port (address and port are
    // replaced).
    explicit TestSyncServer(sync::SyncServerOptions options);
    ~TestSyncServer();

    std::uint16_t port() const { return port_; }
    const std::filesystem::path& imports_dir() const { return imports_dir_; }
    const host::SharedPairingState& state() const { return state_; }
    shell::Runtime& runtime() { return *runtime_; }
    sync::SyncServer& server() { return *server_; }
    // A copy of the state, read under the lock.
    host::PairingState snapshot() const;
    // The names of the files in the imports folder, sorted.
    std::vector<std::string> import_files() const;
    std::string read_import(const std::string& name) const;

private:
    std::filesystem::path root_;
    std::filesystem::path imports_dir_;
    std::unique_ptr<shell::Runtime> runtime_;
    host::SharedPairingState state_;
    std::unique_ptr<sync::SyncServer> server_;
    std::uint16_t port_ = 0;
};

struct HttpResponse {
    unsigned status = 0;
    std::map<std::string, std::string> headers;  // names exactly as received
    std::string body;
    bool keep_alive = true;

    std::optional<std::string> header(const std::string& name) const;
};

// One client connection to 127.0.0.1.
class TestConnection {
public:
    explicit TestConnection(std::uint16_t port);
    void send(std::string_view bytes);
    // Closes the sending side: the server reads the end of the stream.
    void finish_sending();
    // Reads one response; `head` for the reply to a HEAD request (no body follows).
    HttpResponse receive(bool head = false);
    HttpResponse exchange(std::string_view request, bool head = false) {
        send(request);
        return receive(head);
    }
    // True when the server has closed the connection (reads until the end, 5 s at most).
    bool closed_by_server();

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

// The text of a request; "host" is added, and "content-length" when `body` is not empty.
std::string http_request(std::string_view method, std::string_view target,
                         const std::vector<std::pair<std::string, std::string>>& headers = {},
                         std::string_view body = {});

// POST "/api/sync" with "content-type: application/json".
std::string upload_request(std::string_view body);

// An envelope object with the given members (texts are written as JSON strings).
std::string envelope_json(std::string_view code, std::string_view device_id,
                          std::string_view exported_at, std::string_view data_json);

}  // namespace quartela::host::testing
