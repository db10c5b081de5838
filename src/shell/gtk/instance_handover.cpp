#include "shell/gtk/instance_handover.hpp"

#include "shell/gtk/shell.hpp"
#include "shell/gtk/shell_state.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <system_error>
#include <utility>

namespace quartela::shell::gtk {

namespace {

constexpr auto kPresentTimeout = std::chrono::seconds(3);

// A later copy asked for the window: present it as the launcher's activation asks.
gboolean on_present_request(gint request_socket, GIOCondition, gpointer) {
    auto request = accept_present_request(request_socket);
    if (!request) return G_SOURCE_CONTINUE;
    if (GtkWidget* widget = shell_state().window) {
        GtkWindow* window = GTK_WINDOW(widget);
        if (!request->startup_id().empty()) gtk_window_set_startup_id(window, request->startup_id().c_str());
        gtk_window_present(window);
    }
    request->acknowledge();
    return G_SOURCE_CONTINUE;
}

}  // namespace

InstanceClaim claim_data_folder_or_hand_over(const AppPaths& paths) {
    std::optional<InstanceClaim> claim;
    try {
        claim = InstanceClaim::take(paths.app_data);
    } catch (const std::system_error& error) {
        throw ShellError(error.what());
    }
    if (!claim) {
        if (!ask_running_copy_to_present(paths.app_data, startup_id_from_environment(), kPresentTimeout)) {
            std::cerr << "Quartela is already running, but its window did not answer" << std::endl;
        }
        std::exit(0);
    }
    return std::move(*claim);
}

void present_window_on_request(int request_socket) {
    g_unix_fd_add(request_socket, G_IO_IN, on_present_request, nullptr);
}

}  // namespace quartela::shell::gtk
