/*
 * Reports the transfer flags to the page. The expiry check runs first, so a transfer left hanging
 * shows as idle once TRANSFER_TIMEOUT has passed.
 */
#include "host/pairing_transfer_status.hpp"

#include <boost/asio/use_awaitable.hpp>

namespace quartela::host {

std::string serialize_transfer_status(const TransferStatus& status) {
    return std::string("{\"in_progress\":") + (status.in_progress ? "true" : "false") +
           ",\"completed\":" + (status.completed ? "true" : "false") + "}";
}

boost::asio::awaitable<std::string> pairing_transfer_status(SharedPairingState state, MonotonicNow now) {
    auto guard = co_await state->async_write(boost::asio::use_awaitable);
    // The write lock is needed because the check may clear the flags. The time is read only while
    // the lock is held.
    guard->expire_transfer(now());
    TransferStatus status{guard->in_progress, guard->completed};
    guard.reset();
    co_return serialize_transfer_status(status);
}

}  // namespace quartela::host
