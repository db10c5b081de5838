// The gate in front of every plugin command: the command must be in the permission table and
// its grant must name the calling window.
#pragma once

#include "config/permissions.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quartela::shell {

// Glob match of a window label: "*" stands for any run of characters, everything else for itself.
bool window_pattern_matches(std::string_view pattern, std::string_view label);

// The table entry for "plugin:<plugin>|<command>", or null when the table has none.
const config::AllowedCommand* find_allowed_command(std::string_view key);

// Nothing when the window may call `key`; otherwise the text the call is refused with:
//   "<key> not allowed. Command not found"          (no entry in the table)
//   "<key> not allowed on window \"<label>\""       (the grant names other windows)
// The grant's execution context (the page from the stored assets) is enforced by the bridge,
// which answers no page served from elsewhere.
std::optional<std::string> command_refusal(std::string_view key, std::string_view window_label);

}  // namespace quartela::shell
