/*
 * Binds one listening socket, accepts connections from it and serves each one with
 * serve_connection on its own strand of the runtime's task pool. Core is shared by the SyncServer
 * handle, the accepting coroutine's completion handler and each connection's completion handler,
 * so it lives until the last of them is gone. One mutex guards `stopping`, the `running` count and
 * the connection list. Each coroutine that ends calls ended(), and stop() waits on `all_ended`
 * until `running` is back to zero. When `max_connections` is reached, a new connection evicts the
 * connection that has waited longest for a request head.
 */
#include "host/sync/sync_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>

namespace quartela::host::sync {

namespace {
namespace beast = boost::beast;
using boost::asio::ip::tcp;
constexpr auto kAsTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

// A TCP socket opened close-on-exec and non-blocking in one call: the web view starts its
// helper processes from other threads at any time, so the flag cannot wait for a later call.
int open_listener_socket(const tcp& protocol) {
    int fd = ::socket(protocol.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        throw boost::system::system_error(boost::system::error_code(errno, boost::system::system_category()));
    }
    return fd;
}

}  // namespace

struct SyncServer::Core : std::enable_shared_from_this<Core> {
    Core(shell::Runtime& runtime, host::SharedPairingState state, const SyncServerOptions& options)
        : tasks(runtime.executor()),
          context{std::move(state), &runtime, options.body_limit, options.head_timeout,
                  options.wrong_code_delay},
          max_connections(options.max_connections),
          protocol(options.address.is_v6() ? tcp::v6() : tcp::v4()),
          acceptor(boost::asio::make_strand(tasks)) {
        tcp::endpoint endpoint(options.address, options.port);
        int fd = open_listener_socket(endpoint.protocol());
        boost::system::error_code error;
        acceptor.assign(endpoint.protocol(), fd, error);
        // Until assign succeeds the acceptor does not own `fd`, so it is closed here by hand.
        if (error) {
            ::close(fd);
            throw boost::system::system_error(error);
        }
        // Set before bind, so that a restarted server can bind the port while earlier connections
        // on it are still closing.
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
    }

    struct Connection {
        // Weak, so the list does not keep a stream alive; serve_connection owns it, and
        // close_stream skips a stream that is already gone.
        std::weak_ptr<beast::tcp_stream> stream;
        std::shared_ptr<ConnectionActivity> activity;
    };

    boost::asio::thread_pool::executor_type tasks;
    RouteContext context;
    std::size_t max_connections;
    tcp protocol;
    tcp::acceptor acceptor;

    mutable std::mutex mutex;
    std::condition_variable all_ended;
    bool stopping = false;
    int running = 0;  // the accepting loop and the connections
    std::list<Connection> connections;

    boost::asio::awaitable<void> accept_loop() {
        for (;;) {
            // An error here, such as the cancellation caused by close(), leads either to the
            // stopping check below or to a pause instead of a busy loop.
            auto [error] = co_await acceptor.async_wait(tcp::acceptor::wait_read, kAsTuple);
            if (is_stopping()) co_return;
            bool pause = static_cast<bool>(error);
            // Accepts until the backlog is empty, so one readiness wake-up admits every pending
            // connection.
            while (!pause) {
                // accept4 gives the new socket its close-on-exec flag as it is made.
                int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    // Nothing more to accept now; out of descriptors and the like: a pause.
                    pause = errno != EAGAIN && errno != EWOULDBLOCK;
                    break;
                }
                admit(fd);
            }
            if (pause) {
                boost::asio::steady_timer timer(acceptor.get_executor(), std::chrono::milliseconds(100));
                co_await timer.async_wait(kAsTuple);
            }
        }
    }

    // Serves the new connection, unless the server holds as many as it may and none of them
    // waits for a request head: then the new one is closed at once.
    void admit(int fd) {
        // Each connection gets its own strand, as serve_connection requires.
        tcp::socket socket(boost::asio::make_strand(tasks));
        boost::system::error_code error;
        socket.assign(protocol, fd, error);
        if (error) {
            ::close(fd);
            return;
        }
        auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
        auto activity = std::make_shared<ConnectionActivity>();
        std::list<Connection>::iterator entry;
        {
            std::lock_guard lock(mutex);
            // Returning drops `stream`, whose socket closes the descriptor, so a refused
            // connection is closed at once.
            if (stopping) return;
            // With `max_connections` 64, 64 open and one of them waiting, that one is evicted and
            // the new one makes 64 again; when none waits, eviction fails and the new one is
            // dropped.
            if (open_locked() >= max_connections && !evict_oldest_waiting_locked()) return;
            // Counted under the same lock as the `stopping` check, so stop() cannot miss a
            // connection admitted just before close().
            ++running;
            entry = connections.insert(connections.end(), Connection{stream, activity});
        }
        auto executor = stream->get_executor();
        boost::asio::co_spawn(executor, serve_connection(std::move(stream), context, std::move(activity)),
                              [self = shared_from_this(), entry](std::exception_ptr) {
                                  self->ended([&] { self->connections.erase(entry); });
                              });
    }

    // Caller holds `mutex`. Evicted connections stay listed until their coroutine ends but no
    // longer count as open.
    std::size_t open_locked() const {
        std::size_t open = 0;
        for (const auto& connection : connections) open += connection.activity->evicted() ? 0 : 1;
        return open;
    }

    // Caller holds `mutex`. Picks the earliest waiting_since among waiting connections and returns
    // false when none waits.
    bool evict_oldest_waiting_locked() {
        for (;;) {
            Connection* oldest = nullptr;
            std::optional<ConnectionActivity::Clock::time_point> oldest_since;
            for (auto& connection : connections) {
                auto since = connection.activity->waiting_since();
                if (since && (!oldest_since || *since < *oldest_since)) {
                    oldest = &connection;
                    oldest_since = since;
                }
            }
            if (oldest == nullptr) return false;
            // It may have begun a request since it was looked at: then look again.
            if (!oldest->activity->evict()) continue;
            close_stream(oldest->stream);
            return true;
        }
    }

    static void close_stream(const std::weak_ptr<beast::tcp_stream>& weak) {
        if (auto stream = weak.lock()) {
            // The close runs on the stream's strand, so it does not race with the coroutine that
            // is using the socket; the pending read then fails and serve_connection ends.
            boost::asio::post(stream->get_executor(), [stream] {
                boost::system::error_code ignored;
                stream->socket().close(ignored);
            });
        }
    }

    bool is_stopping() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    template <class F>
    void ended(F&& forget) {
        std::lock_guard lock(mutex);
        forget();
        if (--running == 0) all_ended.notify_all();
    }
};

SyncServer::SyncServer(shell::Runtime& runtime, host::SharedPairingState state,
                       SyncServerOptions options)
    : core_(std::make_shared<Core>(runtime, std::move(state), options)) {}

tcp::endpoint SyncServer::local_endpoint() const { return core_->acceptor.local_endpoint(); }

std::size_t SyncServer::open_connections() const {
    std::lock_guard lock(core_->mutex);
    return core_->open_locked();
}

void SyncServer::start() {
    {
        std::lock_guard lock(core_->mutex);
        // Counted before the spawn, so a stop() that comes right after still waits for the
        // accepting loop.
        ++core_->running;
    }
    boost::asio::co_spawn(core_->acceptor.get_executor(), core_->accept_loop(),
                          [core = core_](std::exception_ptr) { core->ended([] {}); });
}

void SyncServer::close() {
    std::lock_guard lock(core_->mutex);
    // Set under the lock, so admit() refuses every later connection.
    core_->stopping = true;
    // Closing on the acceptor's strand cancels the pending async_wait; accept_loop then sees
    // `stopping` and returns.
    boost::asio::post(core_->acceptor.get_executor(), [core = core_] {
        boost::system::error_code ignored;
        core->acceptor.close(ignored);
    });
    for (auto& connection : core_->connections) Core::close_stream(connection.stream);
}

void SyncServer::stop() {
    close();
    std::unique_lock lock(core_->mutex);
    // Waits until the accepting loop and every connection have run their completion handlers.
    core_->all_ended.wait(lock, [&] { return core_->running == 0; });
}

boost::asio::ip::address sync_bind_address(const host::NetworkTables& tables) {
    try {
        return host::default_route_ipv4(tables);
    } catch (const std::exception&) {
        // No default route: only this machine can reach the server.
        return boost::asio::ip::address_v4::loopback();
    }
}

std::optional<SyncServer> start_sync_server(shell::Runtime& runtime, host::SharedPairingState state,
                                            const SyncServerOptions& options) {
    std::optional<SyncServer> server;
    try {
        // Only construction sits in the try: a bind failure gives nothing, while start() runs
        // outside it.
        server.emplace(runtime, std::move(state), options);
    } catch (const std::exception&) {
        return std::nullopt;  // the port is taken or the address is gone
    }
    server->start();
    // The lambda holds a copy that shares Core, so shutdown still closes the server after the
    // caller drops the returned handle.
    runtime.on_shutdown([server = *server]() mutable { server.close(); });
    return server;
}

void run_sync_server(shell::Runtime& runtime, host::SharedPairingState state,
                     std::optional<boost::asio::ip::address> address, std::uint16_t port) {
    SyncServerOptions options;
    options.address = address ? *address : sync_bind_address(host::system_network_tables());
    options.port = port;
    // The result is dropped; the spawned coroutines keep Core alive, so the server goes on
    // serving.
    start_sync_server(runtime, std::move(state), options);
}

}  // namespace quartela::host::sync
