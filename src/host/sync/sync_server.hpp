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

#include <cstdint>
#include <memory>
#include <optional>

namespace quartela::sync {

struct SyncServerOptions {
    boost::asio::ip::address address;  // the one address listened on
    std::uint16_t port = SYNC_PORT;    // 0 picks a free port
    std::uint64_t body_limit = SYNC_BODY_LIMIT;
};

class SyncServer {
public:
    // Binds a listener on exactly `options.address` and `options.port`. Throws
    // boost::system::system_error when that fails (port taken, address gone).
    SyncServer(shell::Runtime& runtime, host::SharedPairingState state, SyncServerOptions options);

    // The bound address and port.
    boost::asio::ip::tcp::endpoint local_endpoint() const;

    // Accepts connections and serves each one concurrently on the runtime's task pool. The
    // server keeps itself alive while it serves: dropping this handle does not stop it.
    void start();

    // Closes the listener and every open connection; returns at once.
    void close();

    // close(), then waits until the listener and every connection have ended. Call it from
    // a thread that is not one of the runtime's.
    void stop();

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

// Looks the default-route address up in `tables` once (127.0.0.1 when there is none, without a
// word), binds it with `port` and starts serving; gives nothing when the bind fails. A runtime
// that is shut down closes the server.
std::optional<SyncServer> start_sync_server(shell::Runtime& runtime, host::SharedPairingState state,
                                            const host::NetworkTables& tables, std::uint16_t port);

// The program's server task: start_sync_server with this machine's tables and SYNC_PORT; the
// server then runs until the process ends. When the bind fails, the task ends without a word.
void run_sync_server(shell::Runtime& runtime, host::SharedPairingState state);

}  // namespace quartela::sync
