/*
 * Answers the pairing dialog. Under the write lock it resets the transfer flags, looks up the
 * default-route IPv4 address off the main thread, and builds the pairing link from that address
 * and the current code. The record's fields are then serialized by hand, with strings escaped by
 * the JSON writer.
 */
#include "host/pairing_info.hpp"

#include "host/background.hpp"
#include "json/json_io.hpp"

#include <boost/asio/use_awaitable.hpp>

namespace quartela::host {

std::string pairing_link(const std::string& host, const std::string& code) {
    return "edl://pair?host=" + host + "&port=" + std::to_string(sync::SYNC_PORT) + "&code=" + code;
}

std::string serialize_pairing_info(const PairingInfo& info) {
    std::string out = "{\"host\":";
    json::write_string(info.host, out);
    out += ",\"port\":" + std::to_string(info.port) + ",\"code\":";
    json::write_string(info.code, out);
    out += ",\"qr\":";
    json::write_string(info.qr, out);
    out += "}";
    return out;
}

boost::asio::awaitable<std::string> pairing_info(SharedPairingState state, shell::Runtime& runtime,
                                                 NetworkTables tables) {
    // The write lock stays held across the background lookup, so no bootstrap or upload can change
    // the flags or the code in between.
    auto guard = co_await state->async_write(boost::asio::use_awaitable);
    // The flags are cleared before the lookup, so they stay cleared when it fails.
    guard->end_transfer();
    auto lookup = [tables = std::move(tables)] { return default_route_ipv4(tables); };
    auto address = co_await run_in_background(runtime, std::move(lookup));
    PairingInfo info;
    info.host = address.to_string();
    info.code = guard->code;
    info.qr = pairing_link(info.host, info.code);
    // The lock is released before serializing, which needs only the local copy.
    guard.reset();
    co_return serialize_pairing_info(info);
}

}  // namespace quartela::host
