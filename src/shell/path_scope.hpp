// Where the file plugin may go: the permission table's folder patterns ("$APPDATA",
// "$APPDATA/**", ...) expanded against the application's folders, and compared with a path
// only once that path is absolute, normal and free of symbolic links.
#pragma once

#include "config/permissions.hpp"
#include "shell/app_paths.hpp"

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quartela::shell {

// A path outside the scope, or not absolute. The text reads "forbidden path: <path as given>",
// followed by " (not an absolute path)" for a relative one.
class ForbiddenPath : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lexically normalises the absolute `path` (".", "..", repeated separators), then replaces
// every symbolic link met on the way by its target, as the system would when opening it; parts
// that do not exist are kept as written. With `follow_last` false a link in the last part is
// kept (for lstat, remove and rename, which act on the link itself). Throws
// std::filesystem::filesystem_error when a link cannot be read or links loop.
std::filesystem::path resolve_links(const std::filesystem::path& path, bool follow_last);

class PathScope {
public:
    // Throws std::invalid_argument for a pattern other than "$<FOLDER>" or "$<FOLDER>/**".
    PathScope(const config::FileScope& scope, const AppPaths& folders);

    // The resolved form of `path` to act on; throws ForbiddenPath unless the scope allows it.
    std::filesystem::path resolve(std::string_view path, bool follow_last) const;

    // Whether a path already resolved by resolve_links is allowed.
    bool allows(const std::filesystem::path& resolved) const;

private:
    struct Entry {
        std::filesystem::path folder;  // resolved
        bool recursive;                // "/**": everything below the folder too
        bool matches(const std::filesystem::path& resolved) const;
    };
    static std::vector<Entry> expand(std::span<const std::string_view> patterns,
                                     const AppPaths& folders);

    std::vector<Entry> allow_;
    std::vector<Entry> deny_;
};

}  // namespace quartela::shell
