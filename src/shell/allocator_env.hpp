// Allocator settings for large bridge messages, in this process and in the web processes it
// starts. Documents of hundreds of MB cross the bridge as texts copied several times on each
// side; on fresh 4 KiB pages the page faults cost more than the copies. WebKit's own allocator
// is routed to glibc's ("Malloc=1"), and glibc backs its large blocks with transparent huge
// pages ("glibc.malloc.hugetlb=1"). glibc reads its tunables only when a process starts, so the
// program starts itself again once with the settings in its environment.
#pragma once

#include <optional>
#include <string>

namespace quartela::shell {

// The GLIBC_TUNABLES value to use given the current one (null when unset), or nothing when the
// current value already chooses a huge-page setting.
std::optional<std::string> tunables_with_huge_pages(const char* current);

// Sets the missing settings and re-executes the program with the same arguments; returns only
// when nothing was missing or the re-execution failed (the program then runs as it is).
void restart_with_allocator_settings(char** argv);

}  // namespace quartela::shell
