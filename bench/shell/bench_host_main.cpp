// Entry of the benchmark build: the product's launcher, loading the benchmark build's program.
#include "start_mark.hpp"

#include "launcher.hpp"

int main(int argc, char** argv) {
    // Printed at each entry: the first is the program's own start, the second the start after
    // the allocator re-execution.
    quartela::shell::bench::mark("main");
    return quartela::launch_program(argc, argv, "libquartela_bench_program.so", "quartela_bench_program_main");
}
