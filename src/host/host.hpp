// The program's own host code, as the shell sees it: the setup hook and the command handler.
#pragma once

#include "host/sync/sync_port.hpp"
#include "shell/app.hpp"

#include <boost/asio/ip/address.hpp>

#include <cstdint>
#include <optional>

namespace quartela::host {

// Where the setup hook starts the sync server. The program gives neither: the default-route
// address (127.0.0.1 without one) and SYNC_PORT. Tests give 127.0.0.1 and port 0.
struct SyncServerPlace {
    std::optional<boost::asio::ip::address> address;
    std::uint16_t port = sync::SYNC_PORT;
};

// Setup hook: window icon, "imports" folder, removal of the temporary files of writes cut
// short, pairing state, sync server.
void setup_app(shell::App& app);
// The same with the sync server started at `place`.
void setup_app_serving(shell::App& app, const SyncServerPlace& place);

// Command handler for the program's own commands.
bool dispatch_command(shell::App& app, shell::Invocation& invocation);

}  // namespace quartela::host
