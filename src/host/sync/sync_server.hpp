// The local sync server: GET "/health", GET "/api/bootstrap" and POST "/api/sync" over plain
// HTTP/1.1, served on the runtime's task pool.
#pragma once

#include "host/default_route.hpp"
#include "host/pairing_state.hpp"
#include "host/sync/sync_http.hpp"
#include "host/sync/sync_port.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace quartela::host::sync {

// Most connections held at once: plenty for a phone, and few enough that a peer opening
// thousands cannot take the program's descriptors.
inline constexpr std::size_t SYNC_MAX_CONNECTIONS = 64;

struct SyncServerOptions {
    boost::asio::ip::address address;  // the one address listened on
    std::uint16_t port = SYNC_PORT;    // 0 picks a free port
    std::uint64_t body_limit = SYNC_BODY_LIMIT;
    // With this many connections open, a new one closes the one that has waited longest for
    // a request head, or is itself closed at once when every one serves a request.
    std::size_t max_connections = SYNC_MAX_CONNECTIONS;
    std::chrono::milliseconds head_timeout = SYNC_HEAD_TIMEOUT;
    std::chrono::milliseconds wrong_code_delay = WRONG_CODE_DELAY;
};

class SyncServer {
public:
    // Binds a listener on exactly `options.address` and `options.port`. Throws
    // boost::system::system_error when that fails (port taken, address gone). The listener
    // and every accepted socket are close-on-exec from their creation: no process that the
    // program starts (the web view's) inherits them.
    SyncServer(shell::Runtime& runtime, host::SharedPairingState state, SyncServerOptions options);

    // The bound address and port.
    boost::asio::ip::tcp::endpoint local_endpoint() const;

    // Accepts connections and serves each one concurrently on the runtime's task pool. The
    // server keeps itself alive while it serves: dropping this handle does not stop it.
    void start();

    // How many connections are open now.
    std::size_t open_connections() const;

    // Closes the listener and every open connection; returns at once.
    void close();

    // close(), then waits until the listener and every connection have ended. Call it from
    // a thread that is not one of the runtime's.
    void stop();

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

// The program's bind address: the default-route address in `tables`, or 127.0.0.1 when there
// is none (without a word).
boost::asio::ip::address sync_bind_address(const host::NetworkTables& tables);

// Binds `options` and starts serving; gives nothing when the bind fails. A runtime that is
// shut down closes the server.
std::optional<SyncServer> start_sync_server(shell::Runtime& runtime, host::SharedPairingState state,
                                            const SyncServerOptions& options);

// The program's server task: binds `address` (by default this machine's sync_bind_address)
// with `port`; the server then runs until the process ends. When the bind fails, the task
// ends without a word.
void run_sync_server(shell::Runtime& runtime, host::SharedPairingState state,
                     std::optional<boost::asio::ip::address> address = std::nullopt,
                     std::uint16_t port = SYNC_PORT);

}  // namespace quartela::host::sync
