// The benchmark build's program (libquartela_bench_program.so): the program with the bridge
// benchmark's echo commands and, when QUARTELA_START_TRACE is set, its start-up milestones.
#include "bench_echo.hpp"
#include "start_mark.hpp"
#include "start_trace.hpp"

#include "program.hpp"

extern "C" int quartela_bench_program_main(int argc, char** argv) {
    quartela::shell::bench::mark("loaded");
    return quartela::program_main(argc, argv, [](quartela::ProgramParts& parts) {
        parts.handler = quartela::shell::bench::with_echo(std::move(parts.handler));
        quartela::shell::bench::trace_start(parts);
    });
}
