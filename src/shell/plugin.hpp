// A shell plugin: a named group of "plugin:<name>|<command>" commands.
#pragma once

#include "shell/app.hpp"
#include "shell/invocation.hpp"

#include <string>

namespace quartela::shell {

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual const std::string& name() const = 0;
    // Runs `command` (the part after "|"); answers through invocation.responder, on any thread.
    // Permission checks have already passed when this is called.
    virtual void invoke(App& app, const std::string& command, Invocation invocation) = 0;
};

}  // namespace quartela::shell
