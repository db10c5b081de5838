// `pairing_transfer_status`: whether a phone is in the middle of a transfer or completed one.
#pragma once

#include "host/pairing_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace quartela::host {

struct TransferStatus {
    bool in_progress = false;
    bool completed = false;
};

// {"in_progress":…,"completed":…} in that order.
std::string serialize_transfer_status(const TransferStatus& status);

// Applies the time-out (strictly more than TRANSFER_TIMEOUT since the last bootstrap, read
// from `now`), then replies with the serialized flags.
boost::asio::awaitable<std::string> pairing_transfer_status(SharedPairingState state, MonotonicNow now);

}  // namespace quartela::host
