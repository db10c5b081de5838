// The shell's application handle: what the setup hook and the command handler are given.
#pragma once

#include "shell/app_paths.hpp"
#include "shell/invocation.hpp"
#include "shell/managed_state.hpp"
#include "shell/runtime.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quartela::shell {

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// The windows the shell created; implemented by the GTK window layer.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual bool has_window(const std::string& label) const = 0;
    // Throws std::runtime_error when the icon cannot be made or set.
    virtual void set_window_icon(const std::string& label, const Icon& icon) = 0;
};

class App {
public:
    App(std::string identifier, AppPaths paths, std::optional<Icon> default_icon, Runtime& runtime)
        : identifier_(std::move(identifier)), paths_(std::move(paths)),
          default_icon_(std::move(default_icon)), runtime_(runtime) {}

    const std::string& identifier() const { return identifier_; }
    const AppPaths& paths() const { return paths_; }
    ManagedState& state() { return state_; }
    Runtime& runtime() { return runtime_; }
    const std::optional<Icon>& default_window_icon() const { return default_icon_; }

    WindowHost* windows() const { return windows_; }
    void set_windows(WindowHost* windows) { windows_ = windows; }

private:
    std::string identifier_;
    AppPaths paths_;
    std::optional<Icon> default_icon_;
    Runtime& runtime_;
    ManagedState state_;
    WindowHost* windows_ = nullptr;
};

// Runs once on the main thread after window "main" and its web view exist, before any
// command of the page is delivered. Throws (std::exception) to abort start-up.
using SetupHook = std::function<void(App&)>;

// Called for every command whose name does not begin with "plugin:". Returns true when it
// handled the name (it then answers through invocation.responder, now or later); false
// leaves the invocation unanswered and the shell rejects it with "Command <name> not found".
using CommandHandler = std::function<bool(App&, Invocation&)>;

}  // namespace quartela::shell
