// The one window's state, shared by the window, the bridge's message path, the automation and
// the single-instance hand-over. Touched on the GTK main thread only.
#pragma once

#include "shell/app.hpp"
#include "shell/bridge.hpp"
#include "shell/single_instance.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

namespace quartela::shell::gtk {

struct ShellState {
    std::optional<InstanceClaim> instance;
    std::unique_ptr<App> app;
    std::unique_ptr<CommandBridge> bridge;
    std::unique_ptr<WindowHost> windows;
    GtkWidget* window = nullptr;  // null once destroyed
    WebKitWebView* view = nullptr;
    bool automation = false;
    // Set once the user has closed the window: the program only finishes what the page was
    // doing, then ends.
    bool closing = false;
};

ShellState& shell_state();

}  // namespace quartela::shell::gtk
