#include "host/sync/sync_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>

namespace quartela::sync {

namespace {
namespace beast = boost::beast;
using boost::asio::ip::tcp;
using Strand = boost::asio::strand<boost::asio::thread_pool::executor_type>;
}  // namespace

struct SyncServer::Core : std::enable_shared_from_this<Core> {
    Core(shell::Runtime& runtime, host::SharedPairingState state, const SyncServerOptions& options)
        : tasks(runtime.executor()),
          context{std::move(state), &runtime, options.body_limit},
          acceptor(boost::asio::make_strand(tasks)) {
        tcp::endpoint endpoint(options.address, options.port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
    }

    boost::asio::thread_pool::executor_type tasks;
    RouteContext context;
    tcp::acceptor acceptor;

    std::mutex mutex;
    std::condition_variable all_ended;
    bool stopping = false;
    int running = 0;  // the accepting loop and the connections
    std::list<std::weak_ptr<beast::tcp_stream>> connections;

    boost::asio::awaitable<void> accept_loop() {
        for (;;) {
            auto [error, socket] = co_await acceptor.async_accept(
                boost::asio::make_strand(tasks), boost::asio::as_tuple(boost::asio::use_awaitable));
            if (is_stopping()) co_return;
            if (error) {
                // Out of descriptors and the like: wait a little, then accept again.
                boost::asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(100));
                co_await pause.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
                continue;
            }
            serve(std::make_shared<beast::tcp_stream>(std::move(socket)));
        }
    }

    void serve(std::shared_ptr<beast::tcp_stream> stream) {
        std::list<std::weak_ptr<beast::tcp_stream>>::iterator entry;
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            ++running;
            entry = connections.insert(connections.end(), stream);
        }
        auto executor = stream->get_executor();
        boost::asio::co_spawn(executor, serve_connection(std::move(stream), context),
                              [self = shared_from_this(), entry](std::exception_ptr) {
                                  self->ended([&] { self->connections.erase(entry); });
                              });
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

void SyncServer::start() {
    {
        std::lock_guard lock(core_->mutex);
        ++core_->running;
    }
    boost::asio::co_spawn(core_->acceptor.get_executor(), core_->accept_loop(),
                          [core = core_](std::exception_ptr) { core->ended([] {}); });
}

void SyncServer::close() {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
    boost::asio::post(core_->acceptor.get_executor(), [core = core_] {
        boost::system::error_code ignored;
        core->acceptor.close(ignored);
    });
    for (auto& weak : core_->connections) {
        if (auto stream = weak.lock()) {
            boost::asio::post(stream->get_executor(), [stream] {
                boost::system::error_code ignored;
                stream->socket().close(ignored);
            });
        }
    }
}

void SyncServer::stop() {
    close();
    std::unique_lock lock(core_->mutex);
    core_->all_ended.wait(lock, [&] { return core_->running == 0; });
}

std::optional<SyncServer> start_sync_server(shell::Runtime& runtime, host::SharedPairingState state,
                                            const host::NetworkTables& tables, std::uint16_t port) {
    boost::asio::ip::address address = boost::asio::ip::address_v4::loopback();
    try {
        address = host::default_route_ipv4(tables);
    } catch (const std::exception&) {
        // No default route: only this machine can reach the server.
    }
    std::optional<SyncServer> server;
    try {
        server.emplace(runtime, std::move(state), SyncServerOptions{address, port});
    } catch (const std::exception&) {
        return std::nullopt;  // the port is taken or the address is gone
    }
    server->start();
    runtime.on_shutdown([server = *server]() mutable { server.close(); });
    return server;
}

void run_sync_server(shell::Runtime& runtime, host::SharedPairingState state) {
    start_sync_server(runtime, std::move(state), host::system_network_tables(), SYNC_PORT);
}

}  // namespace quartela::sync
