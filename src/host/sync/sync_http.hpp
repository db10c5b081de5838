// One connection of the sync server: HTTP/1.1 requests read one after the other (keep-alive),
// each answered through the route table, the request readers and the handlers.
#pragma once

#include "host/pairing_state.hpp"
#include "host/sync/sync_handlers.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace quartela::host::sync {

inline constexpr std::uint64_t SYNC_BODY_LIMIT = 262'144'000;  // 250 × 1,048,576 bytes

// A connection that has not sent a complete request head this long after it opened, or
// after its previous reply, is closed.
inline constexpr std::chrono::milliseconds SYNC_HEAD_TIMEOUT{10'000};
// A wrong pairing code is answered only after this delay, so that guessing the code takes
// ages; a right code is never delayed.
inline constexpr std::chrono::milliseconds WRONG_CODE_DELAY{1'000};

struct RouteContext {
    host::SharedPairingState state;
    shell::Runtime* runtime;  // its blocking pool writes the upload files
    std::uint64_t body_limit = SYNC_BODY_LIMIT;
    std::chrono::milliseconds head_timeout = SYNC_HEAD_TIMEOUT;
    std::chrono::milliseconds wrong_code_delay = WRONG_CODE_DELAY;
};

// Whether a connection waits for a request head, and since when, or serves a request. The
// server may close a waiting connection to make room for a new one (evict); a connection
// that serves a request is never taken away.
class ConnectionActivity {
public:
    using Clock = std::chrono::steady_clock;

    // The connection starts waiting for its next head; false when it has been evicted.
    bool wait_for_head();
    // A complete head arrived; false when the connection was evicted meanwhile.
    bool begin_request();
    // Marks a waiting connection evicted; false when it serves a request or is already evicted.
    bool evict();
    bool evicted() const { return state_.load() == kEvicted; }
    // Since when the connection waits for a head; nothing while it serves a request.
    std::optional<Clock::time_point> waiting_since() const;

private:
    static constexpr int kWaiting = 0, kServing = 1, kEvicted = 2;
    std::atomic<int> state_{kWaiting};
    std::atomic<Clock::rep> since_{Clock::now().time_since_epoch().count()};
};

// Serves the connection until the peer closes it, a request cannot be framed, the server
// evicts it, or the stream is closed from outside. The stream's executor must be a strand.
boost::asio::awaitable<void> serve_connection(std::shared_ptr<boost::beast::tcp_stream> stream,
                                              RouteContext context,
                                              std::shared_ptr<ConnectionActivity> activity);

}  // namespace quartela::host::sync
