#include "shell/path_scope.hpp"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>

namespace quartela::shell {

namespace fs = std::filesystem;

namespace {

// The system's own limit on links followed while resolving one path (Linux: 40).
constexpr int kMaxLinks = 40;

void push_front_parts(std::deque<fs::path>& pending, const fs::path& path) {
    // relative_path drops the root, so "/a/b" gives the parts "a" and "b". They are inserted in
    // front, so a link target's parts are walked before the parts that followed the link.
    auto parts = path.relative_path();
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

// True when `path` is `folder` or lies below it, both resolved.
bool is_within(const fs::path& path, const fs::path& folder) {
    // The comparison is by component, so "/d/app/x" lies within "/d/app" but "/d/apple" does not.
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// Names must match exactly; any other name gives null, and expand rejects it.
const fs::path* folder_named(std::string_view variable, const AppPaths& folders) {
    if (variable == "$APPCONFIG") return &folders.app_config;
    if (variable == "$APPDATA") return &folders.app_data;
    if (variable == "$APPLOCALDATA") return &folders.app_local_data;
    if (variable == "$APPCACHE") return &folders.app_cache;
    if (variable == "$APPLOG") return &folders.app_log;
    return nullptr;
}

}  // namespace

fs::path resolve_links(const fs::path& path, bool follow_last) {
    std::deque<fs::path> pending;
    // Because of lexical normalisation, a ".." after a link name cancels the name itself rather
    // than stepping out of the link's target.
    push_front_parts(pending, path.lexically_normal());
    fs::path resolved = "/";
    int links = 0;
    while (!pending.empty()) {
        fs::path part = std::move(pending.front());
        pending.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root, parent_path stays "/", so extra ".." parts cannot climb above it.
            resolved = resolved.parent_path();
            continue;
        }
        fs::path candidate = resolved / part;
        // The last part is treated as a link only when follow_last is set; otherwise the link
        // itself is the result.
        if (!pending.empty() || follow_last) {
            std::error_code error;
            // With the error_code form, a missing or unreadable part counts as not a link and is
            // appended as it is, so paths that do not exist yet still resolve.
            if (fs::is_symlink(fs::symlink_status(candidate, error))) {
                // The 41st link throws ELOOP, which also ends cycles such as a link pointing to
                // itself.
                if (++links > kMaxLinks) {
                    throw fs::filesystem_error("resolving path", path,
                                               std::error_code(ELOOP, std::system_category()));
                }
                fs::path target = fs::read_symlink(candidate);
                // An absolute target restarts from the root; a relative one is read from the
                // link's folder, which `resolved` still holds because the link's name was not
                // appended.
                if (target.is_absolute()) resolved = "/";
                push_front_parts(pending, target);
                continue;
            }
        }
        resolved = std::move(candidate);
    }
    return resolved;
}

bool PathScope::Entry::matches(const fs::path& resolved) const {
    return resolved == folder || (recursive && is_within(resolved, folder));
}

std::vector<PathScope::Entry> PathScope::expand(std::span<const std::string_view> patterns,
                                                const AppPaths& folders) {
    std::vector<Entry> entries;
    for (std::string_view pattern : patterns) {
        const bool recursive = pattern.ends_with("/**");
        if (recursive) pattern.remove_suffix(3);
        const fs::path* folder = folder_named(pattern, folders);
        // A known name whose folder is empty is rejected the same way as an unknown name.
        if (folder == nullptr || folder->empty()) {
            throw std::invalid_argument("unsupported file scope pattern: " + std::string(pattern));
        }
        // Entries are made absolute and fully resolved, last link included, so that they compare
        // with paths resolved the same way.
        entries.push_back({resolve_links(fs::absolute(*folder), true), recursive});
    }
    return entries;
}

PathScope::PathScope(const config::FileScope& scope, const AppPaths& folders)
    : allow_(expand(scope.allow, folders)), deny_(expand(scope.deny, folders)) {}

bool PathScope::allows(const fs::path& resolved) const {
    auto matches = [&resolved](const Entry& entry) { return entry.matches(resolved); };
    // Deny wins over allow, and an empty allow list refuses every path.
    return std::ranges::any_of(allow_, matches) && std::ranges::none_of(deny_, matches);
}

fs::path PathScope::resolve(std::string_view path, bool follow_last) const {
    if (path.find('\0') != std::string_view::npos) {
        throw ForbiddenPath("forbidden path: " + std::string(path));
    }
    const fs::path given(path);
    if (!given.is_absolute()) {
        throw ForbiddenPath("forbidden path: " + std::string(path) + " (not an absolute path)");
    }
    // A filesystem_error from link resolution, such as ELOOP, passes through uncaught; only a path
    // outside the scope becomes ForbiddenPath.
    fs::path resolved = resolve_links(given, follow_last);
    if (!allows(resolved)) throw ForbiddenPath("forbidden path: " + std::string(path));
    return resolved;
}

}  // namespace quartela::shell
