// Benchmark build only: the start-up milestones of the program, printed to the error stream
// when QUARTELA_START_TRACE is set, one line each:
//   quartela-start <milestone> <CLOCK_MONOTONIC in ns> [detail]
// bench/shell/cold_start.bench.mjs starts the program itself and reads them.
#pragma once

#include "program.hpp"

namespace quartela::bench {

// Prints one milestone line (nothing unless QUARTELA_START_TRACE is set).
void mark(const char* milestone, const char* detail = nullptr);

// Wraps the parts so that they mark: the setup hook (GTK, window and web view ready), the
// window mapped, the web process requested, the page's load started/committed/finished, the
// page's first command reaching the host and the host's first reply.
void trace_start(ProgramParts& parts);

}  // namespace quartela::bench
