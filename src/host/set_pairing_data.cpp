/*
 * Stores whatever JSON the page sends as the bootstrap document, under the write lock, and replies
 * with JSON null.
 */
#include "host/set_pairing_data.hpp"

#include <boost/asio/use_awaitable.hpp>

namespace quartela::host {

boost::asio::awaitable<std::string> set_pairing_data(SharedPairingState state, boost::json::value data) {
    auto guard = co_await state->async_write(boost::asio::use_awaitable);
    guard->bootstrap_data = std::move(data);
    guard.reset();
    co_return "null";
}

}  // namespace quartela::host
