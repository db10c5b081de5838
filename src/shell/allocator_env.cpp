/*
 * Adds the glibc huge-page tunable to GLIBC_TUNABLES and sets Malloc=1, then re-executes the
 * program once with them. The restarted process finds both settings present and returns at once,
 * so it runs on instead of re-executing again.
 */
#include "shell/allocator_env.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace quartela::shell {

namespace {
constexpr std::string_view kHugePages = "glibc.malloc.hugetlb=";
constexpr std::string_view kHugePagesOn = "glibc.malloc.hugetlb=1";
}  // namespace

std::optional<std::string> tunables_with_huge_pages(const char* current) {
    std::string_view tunables = current ? current : "";
    // The value is a ':'-separated list of name=value.
    size_t start = 0;
    // The test is <= so that the empty item after a trailing ':', or an empty value, is still
    // looked at; "a=1" is checked once, then start becomes 4 and the loop ends.
    while (start <= tunables.size()) {
        size_t end = tunables.find(':', start);
        if (end == std::string_view::npos) end = tunables.size();
        if (tunables.substr(start, end - start).starts_with(kHugePages)) return std::nullopt;
        start = end + 1;
    }
    if (tunables.empty()) return std::string(kHugePagesOn);
    return std::string(tunables) + ":" + std::string(kHugePagesOn);
}

void restart_with_allocator_settings(char** argv) {
    auto tunables = tunables_with_huge_pages(std::getenv("GLIBC_TUNABLES"));
    bool system_malloc_set = std::getenv("Malloc") != nullptr;
    if (!tunables && system_malloc_set) return;
    if (tunables) setenv("GLIBC_TUNABLES", tunables->c_str(), 1);
    if (!system_malloc_set) setenv("Malloc", "1", 1);
    // The resolved path, so that the process keeps its own name (not "exe").
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return;
    path[length] = '\0';
    // On success execv does not return; on failure the program runs on with the variables already
    // set.
    execv(path, argv);
}

}  // namespace quartela::shell
