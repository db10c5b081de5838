// One connection of the sync server: HTTP/1.1 requests read one after the other (keep-alive),
// each answered through the route table, the request readers and the handlers.
#pragma once

#include "host/pairing_state.hpp"
#include "host/sync/sync_handlers.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <cstdint>
#include <memory>

namespace quartela::sync {

inline constexpr std::uint64_t SYNC_BODY_LIMIT = 262'144'000;  // 250 × 1,048,576 bytes

struct RouteContext {
    host::SharedPairingState state;
    shell::Runtime* runtime;  // its blocking pool writes the upload files
    std::uint64_t body_limit = SYNC_BODY_LIMIT;
};

// Serves the connection until the peer closes it, a request cannot be framed, or the stream
// is closed from outside. The stream's executor must be a strand.
boost::asio::awaitable<void> serve_connection(std::shared_ptr<boost::beast::tcp_stream> stream,
                                              RouteContext context);

}  // namespace quartela::sync
