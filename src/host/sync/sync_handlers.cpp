#include "host/sync/sync_handlers.hpp"

#include "host/json_io.hpp"
#include "host/sync/file_replace.hpp"
#include "host/sync/import_packet.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/object.hpp>

#include <exception>
#include <optional>
#include <type_traits>

namespace quartela::sync {

namespace {

using boost::asio::awaitable;
using boost::asio::use_awaitable;

Reply code_refusal() { return Reply::text(401, std::string(CODE_REFUSAL_TEXT)); }

// Runs `work` on `pool` and resumes the caller on its own executor, rethrowing what the work
// threw; the caller's thread is free meanwhile.
template <class F>
awaitable<void> run_on(BlockingExecutor pool, F work) {
    return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                       void(std::exception_ptr)>(
        [pool](auto handler, F work) {
            auto caller = boost::asio::make_work_guard(boost::asio::get_associated_executor(handler));
            boost::asio::post(pool, [handler = std::move(handler), work = std::move(work),
                                     caller = std::move(caller)]() mutable {
                std::exception_ptr failure;
                try {
                    work();
                } catch (...) {
                    failure = std::current_exception();
                }
                auto executor = caller.get_executor();
                boost::asio::dispatch(executor, [handler = std::move(handler), failure]() mutable {
                    handler(failure);
                });
            });
        },
        use_awaitable, std::move(work));
}

}  // namespace

Reply handle_health() { return Reply::text(200, std::string(SYNC_PROTOCOL_TAG)); }

awaitable<Reply> handle_bootstrap(host::SharedPairingState state, BootstrapQuery query) {
    auto guard = co_await state->async_write(use_awaitable);
    if (query.code != guard->code) co_return code_refusal();
    guard->begin_transfer(host::monotonic_now());
    boost::json::value reply(boost::json::object_kind);
    reply.get_object().emplace("data", guard->bootstrap_data);
    guard.reset();
    co_return Reply::json(host::json::write_sorted(reply));
}

awaitable<Reply> handle_sync(host::SharedPairingState state, BlockingExecutor blocking,
                             SyncEnvelope envelope) {
    auto guard = co_await state->async_write(use_awaitable);
    if (envelope.code != guard->code) co_return code_refusal();

    ImportPacket packet;
    try {
        packet = build_import_packet(std::move(envelope));
    } catch (const std::exception& error) {
        co_return Reply::text(400, error.what());
    }
    // The document is in `packet.content` now; free its parsed form before the long write.
    envelope = SyncEnvelope{};

    std::optional<std::string> failure;
    try {
        auto write = [&packet, path = guard->imports_dir / packet.file_name] {
            write_file_replacing(path, packet.content);
        };
        co_await run_on(blocking, std::move(write));
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = std::string(BACKGROUND_FAILURE_TEXT);
    }
    if (failure) co_return Reply::text(500, std::move(*failure));

    guard->complete_transfer(host::generate_pairing_code());
    guard.reset();
    boost::json::value reply(boost::json::object_kind);
    reply.get_object().emplace("packetId", packet.packet_part);
    reply.get_object().emplace("received", true);
    co_return Reply::json(host::json::write_in_order(reply));
}

}  // namespace quartela::sync
