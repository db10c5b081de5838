// `set_pairing_data`: the document that a phone receives at bootstrap.
#pragma once

#include "host/pairing_state.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <string>

namespace quartela::host {

// Replaces `bootstrap_data` with `data`, whatever its kind; replies "null".
boost::asio::awaitable<std::string> set_pairing_data(SharedPairingState state, boost::json::value data);

}  // namespace quartela::host
