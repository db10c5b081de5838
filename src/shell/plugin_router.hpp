// Routes the page's "plugin:<plugin>|<command>" calls: checks each against the permission
// table, then hands it to the plugin of that name.
#pragma once

#include "shell/app.hpp"
#include "shell/invocation.hpp"
#include "shell/plugin.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quartela::shell {

class PluginRouter {
public:
    // True for the names this router takes: those beginning with "plugin:".
    static bool handles(std::string_view command_name);

    // Registers a plugin under its name(); a second plugin of the same name replaces the first.
    // Every plugin is added at start-up, before the first call is routed.
    void add(std::unique_ptr<Plugin> plugin);

    // Answers the call through invocation.responder (never null), now or later, on any thread;
    // never blocks on file or database work. Safe to call from several threads. Refusals,
    // each before anything runs:
    //   "Command <name> not found"                       the name is not "plugin:<p>|<c>"
    //   "<key> not allowed. Command not found"           no entry in the permission table
    //   "<key> not allowed on window \"<label>\""        the grant names other windows
    //   "<key> is not supported on this platform"        granted, but no such plugin here
    // A plugin that throws rejects the call with the exception's text.
    void route(App& app, Invocation invocation);

private:
    std::map<std::string, std::unique_ptr<Plugin>, std::less<>> plugins_;
};

}  // namespace quartela::shell
