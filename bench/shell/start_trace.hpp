// Benchmark build only: the start-up milestones of the program once it is loaded (see
// start_mark.hpp), when QUARTELA_START_TRACE is set.
#pragma once

#include "program.hpp"

namespace quartela::shell::bench {

// Wraps the parts so that they mark: the setup hook (GTK, window and web view ready, the page's
// load requested), the window mapped, the page's load started (its web process running),
// committed and finished, the page's first command reaching the host and the host's first reply.
void trace_start(ProgramParts& parts);

}  // namespace quartela::shell::bench
