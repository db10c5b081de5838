// The upload-folder commands hold the read lock only while copying the folder's path.
#pragma once

#include "host/pairing_state.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <filesystem>

namespace quartela::host {

inline boost::asio::awaitable<std::filesystem::path> copy_imports_dir(SharedPairingState state) {
    auto guard = co_await state->async_read(boost::asio::use_awaitable);
    co_return guard->imports_dir;
}

}  // namespace quartela::host
