// Process entry of the program: the program itself is libquartela_program.so (src/program.hpp).
#include "launcher.hpp"

int main(int argc, char** argv) {
    return quartela::launch_program(argc, argv, "libquartela_program.so", "quartela_program_main");
}
