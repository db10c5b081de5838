// `read_imports`: the content of every stored upload, in the folder's listing order.
#pragma once

#include "host/pairing_state.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <string>

namespace quartela::host {

// The reply text: a JSON list of the parsed content of every ".json" entry that parses
// strictly, written compactly with sorted keys; entries that do not parse are passed over.
// Throws OsError on the first listing or reading error.
std::string read_imports_in(const std::filesystem::path& imports_dir);

boost::asio::awaitable<std::string> read_imports(SharedPairingState state, shell::Runtime& runtime);

}  // namespace quartela::host
