// `import_revision`: a change signature of the imports folder, from the listing alone.
#pragma once

#include "host/pairing_state.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <string>

namespace quartela::host {

// "<name>:<size>:<modified ms>" for every ".json" entry, sorted by bytes and joined by "|"
// ("" when there is none). Reads no file content. Throws OsError.
std::string import_revision_of(const std::filesystem::path& imports_dir);

// Replies with the revision text as a JSON string.
boost::asio::awaitable<std::string> import_revision(SharedPairingState state, shell::Runtime& runtime);

}  // namespace quartela::host
