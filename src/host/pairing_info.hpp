// `pairing_info`: what the pairing dialog shows (address, port, code, link); ends any transfer.
#pragma once

#include "host/default_route.hpp"
#include "host/pairing_state.hpp"
#include "host/sync/sync_port.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>

namespace quartela::host {

struct PairingInfo {
    std::string host;
    std::uint16_t port = sync::SYNC_PORT;
    std::string code;
    std::string qr;
};

// "edl://pair?host=<host>&port=<SYNC_PORT>&code=<code>"
std::string pairing_link(const std::string& host, const std::string& code);

// {"host":…,"port":…,"code":…,"qr":…} in that order.
std::string serialize_pairing_info(const PairingInfo& info);

// Replies with the serialized PairingInfo; fails with the address lookup's text. Holds the
// write lock for the whole command, the lookup included.
boost::asio::awaitable<std::string> pairing_info(SharedPairingState state, shell::Runtime& runtime,
                                                 NetworkTables tables);

}  // namespace quartela::host
