// Entry of the benchmark build: the program with the bridge benchmark's echo commands and, when
// QUARTELA_START_TRACE is set, its start-up milestones on the error stream.
#include "bench_echo.hpp"
#include "start_trace.hpp"

#include "program.hpp"

int main(int argc, char** argv) {
    // Printed at each entry: the first is the program's own start, the second the start after
    // the allocator re-execution.
    quartela::bench::mark("main");
    return quartela::program_main(argc, argv, [](quartela::ProgramParts& parts) {
        parts.handler = quartela::bench::with_echo(std::move(parts.handler));
        quartela::bench::trace_start(parts);
    });
}
