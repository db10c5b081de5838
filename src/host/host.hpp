// The program's own host code, as the shell sees it: the setup hook and the command handler.
#pragma once

#include "shell/app.hpp"

namespace quartela::host {

// Setup hook: window icon, "imports" folder, pairing state, sync server.
void setup_app(shell::App& app);

// Command handler for the program's own commands.
bool dispatch_command(shell::App& app, shell::Invocation& invocation);

}  // namespace quartela::host
