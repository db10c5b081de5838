// The page's command permissions: which plugin commands it may call, from which window, and
// which folders the file plugin may touch. Fixed at build time.
#pragma once

#include <span>
#include <string_view>

namespace quartela::config {

// Where the calling page must come from: the program's own stored assets, or a remote address.
enum class ExecutionContext { local, remote };

struct Grant {
    std::string_view windows;                     // glob over window labels ("*" matches any run)
    std::span<const std::string_view> webviews;   // empty: every web view of the window
    ExecutionContext context;
};

// One allowed command, keyed "plugin:<plugin>|<command>". No command carries a scope of its
// own; file commands are confined by the file plugin's global scope below.
struct AllowedCommand {
    std::string_view key;
    Grant grant;
};

// Every allowed command, in ascending key order (byte order).
std::span<const AllowedCommand> allowed_commands();

// The file plugin's global scope: "$APPDATA"-style folder variables, optionally followed by
// "/**" for everything below the folder. A path denied wins over a path allowed.
struct FileScope {
    std::span<const std::string_view> allow;
    std::span<const std::string_view> deny;
};

FileScope file_scope();

}  // namespace quartela::config
