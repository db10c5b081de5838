// The program starts in two steps. The executable loads next to nothing: it makes sure that the
// allocator settings are in its environment (starting itself again with them when they are not,
// which costs little while GTK and WebKit are not loaded), then loads the program, a shared
// library found through the executable's run path, and runs the library's entry.
#pragma once

namespace quartela {

// Loads `library` from the executable's run path and returns what its `entry` (a C function
// taking the argument count and vector) returns. When the library or its entry cannot be
// loaded, writes the start-up failure message and returns 101.
int launch_program(int argc, char** argv, const char* library, const char* entry);

}  // namespace quartela
