// The desktop shell on Linux: GTK 3 window with a WebKitGTK 4.1 web view showing the stored page.
#pragma once

#include "shell/app.hpp"
#include "shell/bridge.hpp"

#include <optional>
#include <stdexcept>
#include <string>

namespace quartela::shell::gtk {

// What the program hands the shell: identity, window settings (config/app_config.hpp) and the
// default window icon decoded from the embedded icon.png.
struct AppContext {
    std::optional<Icon> default_window_icon;
};

// Decodes the embedded window icon; throws when the embedded image cannot be read.
std::optional<Icon> load_default_window_icon();

class ShellBuilder {
public:
    ShellBuilder& plugins(PluginRoute route) { plugins_ = std::move(route); return *this; }
    ShellBuilder& setup(SetupHook hook) { setup_ = std::move(hook); return *this; }
    ShellBuilder& invoke_handler(CommandHandler handler) { handler_ = std::move(handler); return *this; }

    // Creates window "main", calls the setup hook, runs the event loop until the window is
    // closed, then ends the process. Throws ShellError when it cannot start.
    [[noreturn]] void run(AppContext context);

private:
    PluginRoute plugins_;
    SetupHook setup_;
    CommandHandler handler_;
};

class ShellError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quartela::shell::gtk
