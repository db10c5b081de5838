/*
 * Implements the sync routes over a shared pairing state. Health answers without touching the
 * state. Bootstrap and upload take its write lock, refuse a mismatched code with 401, and move the
 * transfer forward only on success. Upload writes its packet on the background pool while still
 * holding the lock.
 */
#include "host/sync/sync_handlers.hpp"

#include "base/large_buffer.hpp"
#include "host/background.hpp"
#include "host/replace_file.hpp"
#include "host/sync/import_packet.hpp"
#include "json/json_io.hpp"

#include <boost/asio/use_awaitable.hpp>
#include <boost/json/object.hpp>

#include <string>

#include <optional>

namespace quartela::host::sync {

namespace {

using boost::asio::awaitable;
using boost::asio::use_awaitable;

Reply code_refusal() { return Reply::text(401, std::string(CODE_REFUSAL_TEXT)); }

}  // namespace

Reply handle_health() { return Reply::text(200, std::string(SYNC_PROTOCOL_TAG)); }

awaitable<Reply> handle_bootstrap(host::SharedPairingState state, BootstrapQuery query) {
    auto guard = co_await state->async_write(use_awaitable);
    // The code is compared before anything changes, so a wrong code leaves the state as it was.
    if (query.code != guard->code) co_return code_refusal();
    guard->begin_transfer(host::monotonic_now());
    // Written straight from the state: cheaper than copying the document and writing the copy.
    std::string reply;
    // The extra 16 leaves room for the {"data": prefix and the closing brace around the estimated
    // document.
    base::reserve_large(reply, json::estimated_compact_size(guard->bootstrap_data) + 16);
    reply = "{\"data\":";
    json::write_sorted(guard->bootstrap_data, reply);
    reply += '}';
    // The lock is released before returning, because the reply no longer refers to the state.
    guard.reset();
    co_return Reply::json(std::move(reply));
}

awaitable<Reply> handle_sync(host::SharedPairingState state, shell::Runtime& runtime,
                             SyncEnvelope envelope, std::string buffer) {
    auto guard = co_await state->async_write(use_awaitable);
    if (envelope.code != guard->code) co_return code_refusal();

    ImportPacket packet;
    try {
        packet = build_import_packet(std::move(envelope), std::move(buffer));
    } catch (const std::exception& error) {
        // The error's text becomes the 400 body; the state has not been touched yet.
        co_return Reply::text(400, error.what());
    }
    // The document is in `packet.content` now; free its parsed form before the long write.
    envelope = SyncEnvelope{};

    std::optional<std::string> failure;
    try {
        // The target path is computed while the lock is held. `packet` is captured by reference;
        // it lives in the coroutine frame across the wait.
        auto write = [&packet, path = guard->imports_dir / packet.file_name] {
            host::replace_file_contents(path, packet.content);
        };
        co_await host::run_in_background(runtime, std::move(write));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // A failed write skips complete_transfer, so the old code still matches.
    if (failure) co_return Reply::text(500, std::move(*failure));

    // Runs only after the file is in place; the new code replaces the one just used.
    guard->complete_transfer(host::generate_pairing_code());
    guard.reset();
    boost::json::value reply(boost::json::object_kind);
    reply.get_object().emplace("packetId", packet.packet_part);
    reply.get_object().emplace("received", true);
    co_return Reply::json(json::write_in_order(reply));
}

}  // namespace quartela::host::sync
