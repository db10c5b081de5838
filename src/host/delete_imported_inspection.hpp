// `delete_imported_inspection`: removes one inspection from every stored upload.
#pragma once

#include "host/pairing_state.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/array.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace quartela::host {

// Removes, keeping the order of the rest, every item that is an object whose member `id` is
// a text equal to `id` byte for byte.
void remove_imported_by_id(boost::json::array& items, std::string_view id);

// Rewrites every ".json" upload whose `data.inspections` is a list, without the inspection,
// as compact key-sorted JSON (even when nothing was removed); other files stay untouched.
// Throws OsError on the first listing, reading or writing error; files already rewritten
// stay rewritten.
void delete_imported_inspection_in(const std::filesystem::path& imports_dir, std::string_view inspection_id);

// Replies "null".
boost::asio::awaitable<std::string> delete_imported_inspection(SharedPairingState state,
                                                               shell::Runtime& runtime,
                                                               std::string inspection_id);

}  // namespace quartela::host
