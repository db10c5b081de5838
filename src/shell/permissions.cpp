/*
 * Decides whether a page may call a plugin command. The command's name is looked up by binary
 * search in the permission table, and the entry's window pattern is glob-matched against the
 * calling window's label.
 */
#include "shell/permissions.hpp"

#include <algorithm>

namespace quartela::shell {

// Example: "doc-*-view" against "doc-a-b-view". The star first takes "a", the match fails at "-b",
// and the retry lets the star take "a-b", after which "-view" matches.
bool window_pattern_matches(std::string_view pattern, std::string_view label) {
    // Iterative wildcard match: on a mismatch, retry from the last "*" one character further.
    std::size_t p = 0, l = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left at the end match an empty rest, so "main*" also accepts "main".
    return p == pattern.size();
}

const config::AllowedCommand* find_allowed_command(std::string_view key) {
    auto commands = config::allowed_commands();
    // lower_bound needs the table sorted by key. The equality check below turns the nearest
    // following entry into "not found".
    auto found = std::ranges::lower_bound(commands, key, {}, &config::AllowedCommand::key);
    if (found == commands.end() || found->key != key) return nullptr;
    return &*found;
}

std::optional<std::string> command_refusal(std::string_view key, std::string_view window_label) {
    const auto* allowed = find_allowed_command(key);
    if (allowed == nullptr) return std::string(key) + " not allowed. Command not found";
    if (!window_pattern_matches(allowed->grant.windows, window_label)) {
        return std::string(key) + " not allowed on window \"" + std::string(window_label) + "\"";
    }
    return std::nullopt;
}

}  // namespace quartela::shell
