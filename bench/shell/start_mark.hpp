// Benchmark build only: one start-up milestone on the error stream when QUARTELA_START_TRACE is
// set, as `quartela-start <milestone> <CLOCK_MONOTONIC in ns> [detail]`.
// bench/shell/cold_start.bench.mjs starts the program itself and reads these lines.
#pragma once

namespace quartela::shell::bench {

void mark(const char* milestone, const char* detail = nullptr);

}  // namespace quartela::shell::bench
