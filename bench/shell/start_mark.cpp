/*
 * Writes one start-up milestone line to standard error, but only when QUARTELA_START_TRACE is set,
 * and checks that variable once per process.
 */
#include "start_mark.hpp"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quartela::shell::bench {

void mark(const char* milestone, const char* detail) {
    static const bool tracing = std::getenv("QUARTELA_START_TRACE") != nullptr;
    if (!tracing) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[256];
    int length = std::snprintf(line, sizeof line, "quartela-start %s %lld%s%s\n", milestone,
                               static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, detail ? " " : "",
                               detail ? detail : "");
    if (length > 0) {
        // snprintf returns the untruncated length, so the write is capped at the text actually in
        // the buffer; an overlong line loses its newline.
        ssize_t written = ::write(STDERR_FILENO, line, std::min<size_t>(static_cast<size_t>(length), sizeof line - 1));
        (void)written;
    }
}

}  // namespace quartela::shell::bench
