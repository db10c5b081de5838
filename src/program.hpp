// The program as its entries start it: the shell with its two plugins, the setup hook and the
// command handler, the application context built on a thread of its own, then the event loop
// until the window closes. The product's entry (src/main.cpp) and the benchmark build's
// (bench/shell/bench_host_main.cpp) both call `program_main`, so they cannot drift apart; the
// benchmark build only adapts the parts before the shell gets them.
#pragma once

#include "shell/app.hpp"
#include "shell/bridge.hpp"

#include <functional>

namespace quartela {

struct ProgramParts {
    shell::PluginRoute plugins;
    shell::SetupHook setup;
    shell::CommandHandler handler;
};

using AdaptParts = std::function<void(ProgramParts&)>;

// Restarts the process with its allocator settings when they are missing, then runs the
// program. Returns the process exit status.
int program_main(int argc, char** argv, const AdaptParts& adapt = {});

}  // namespace quartela
