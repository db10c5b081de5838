// The local sync server: GET "/health", GET "/api/bootstrap" and POST "/api/sync" over plain
// HTTP/1.1, served on the runtime's task pool.
#pragma once

#include "host/pairing_state.hpp"
#include "host/sync/sync_http.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <memory>

namespace quartela::sync {

inline constexpr std::uint16_t SYNC_PORT = 38651;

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

    // Closes the listener and every open connection, then waits until all of them have
    // ended. Call it from a thread that is not one of the runtime's.
    void stop();

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

// The program's server task: binds the address of the interface that carries the default
// route (127.0.0.1 when there is none) on SYNC_PORT and serves until the process ends. When
// the bind fails, it ends at once without a word.
void run_sync_server(shell::Runtime& runtime, host::SharedPairingState state);

}  // namespace quartela::sync
