// The program, built as the shared library libquartela_program.so that the executable loads
// (src/launcher.hpp): the shell with its two plugins, the setup hook and the command handler,
// the application context built on a thread of its own, then the event loop until the window
// closes. The product's entry (quartela_program_main) and the benchmark build's
// (bench/shell/bench_program.cpp) both call `program_main`, so they cannot drift apart; the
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

// Runs the program; returns the process exit status.
int program_main(int argc, char** argv, const AdaptParts& adapt = {});

}  // namespace quartela

// The library's entry for the launcher.
extern "C" int quartela_program_main(int argc, char** argv);
