/*
 * Checks each "plugin:" call in a fixed order (name shape, then permission table and window, then
 * registered plugin) and rejects at the first failure. Only after all three pass does it call the
 * plugin with the part after the bar. An exception thrown out of the plugin's invoke becomes a
 * rejection through a responder handle kept beforehand.
 */
#include "shell/plugin_router.hpp"

#include "shell/permissions.hpp"
#include "shell/plugin_support.hpp"

#include <exception>

namespace quartela::shell {

namespace {

constexpr std::string_view kPrefix = "plugin:";

struct PluginCommand {
    std::string_view plugin;
    std::string_view command;
};

// Splits at the first bar, so "plugin:fs|read|x" gives plugin "fs" and command "read|x". An empty
// plugin or command part ("plugin:|x", "plugin:fs|") is refused as a malformed name.
std::optional<PluginCommand> parse_plugin_command(std::string_view name) {
    if (!name.starts_with(kPrefix)) return std::nullopt;
    auto rest = name.substr(kPrefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return std::nullopt;
    return PluginCommand{rest.substr(0, bar), rest.substr(bar + 1)};
}

}  // namespace

bool PluginRouter::handles(std::string_view command_name) {
    return command_name.starts_with(kPrefix);
}

void PluginRouter::add(std::unique_ptr<Plugin> plugin) {
    std::string name = plugin->name();
    plugins_[std::move(name)] = std::move(plugin);
}

void PluginRouter::route(App& app, Invocation invocation) {
    auto& responder = *invocation.responder;
    auto parsed = parse_plugin_command(invocation.name);
    if (!parsed) {
        responder.reject("Command " + invocation.name + " not found");
        return;
    }
    // The full name is the table key. This check comes before the plugin lookup, so an ungranted
    // command is refused the same way whether or not such a plugin is registered.
    if (auto refusal = command_refusal(invocation.name, invocation.window_label)) {
        responder.reject(std::move(*refusal));
        return;
    }
    // The transparent comparator lets the map be searched with the string_view directly.
    auto plugin = plugins_.find(parsed->plugin);
    if (plugin == plugins_.end()) {
        responder.reject(unsupported_command_text(invocation.name));
        return;
    }
    // The invocation is moved into the plugin; keep the responder to report a throw.
    auto kept_responder = invocation.responder;
    std::string command(parsed->command);
    try {
        plugin->second->invoke(app, command, std::move(invocation));
    } catch (const std::exception& error) {
        kept_responder->reject(error.what());
    } catch (...) {
        kept_responder->reject("plugin command failed");
    }
}

}  // namespace quartela::shell
