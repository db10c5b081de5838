// Process entry of the program.
#include "program.hpp"

int main(int argc, char** argv) { return quartela::program_main(argc, argv); }
