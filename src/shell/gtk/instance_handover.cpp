/*
 * Keeps one running copy per data folder on the GTK main thread. claim_data_folder_or_hand_over
 * turns the claim's three outcomes into a returned claim, a process exit, or a ShellError.
 * present_window_on_request watches the claim's request socket in the main loop and presents the
 * window for each request. stop_answering_hand_overs removes that watch and closes the socket.
 */
#include "shell/gtk/instance_handover.hpp"

#include "shell/gtk/shell.hpp"
#include "shell/gtk/shell_state.hpp"
#include "shell/gtk/window_close.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace quartela::shell::gtk {

namespace {

// A copy that is closing ends within its own limit, then releases its bridge and its plugins.
constexpr auto kStartWaitLimit = kCloseWaitLimit + std::chrono::seconds(30);

// Id of the main-loop watch on the request socket; 0 when there is none.
guint request_source = 0;

// A later copy asked for the window: present it as the launcher's activation asks.
gboolean on_present_request(gint request_socket, GIOCondition, gpointer) {
    auto request = accept_present_request(request_socket);
    // A request that could not be accepted leaves the watch in place for the next one.
    if (!request) return G_SOURCE_CONTINUE;
    if (GtkWidget* widget = shell_state().window) {
        GtkWindow* window = GTK_WINDOW(widget);
        if (!request->startup_id().empty()) gtk_window_set_startup_id(window, request->startup_id().c_str());
        gtk_window_present(window);
    }
    // The request is acknowledged also when there is no window to present.
    request->acknowledge();
    return G_SOURCE_CONTINUE;
}

}  // namespace

InstanceClaim claim_data_folder_or_hand_over(const AppPaths& paths) {
    std::optional<FolderStart> start;
    try {
        // The wait is kCloseWaitLimit plus 30 seconds, so a copy that is closing has time to end
        // first.
        start = claim_or_hand_over(paths.app_data, startup_id_from_environment(), kStartWaitLimit);
    } catch (const std::system_error& error) {
        throw ShellError(error.what());
    }
    switch (start->outcome) {
    case FolderStart::Outcome::claimed:
        return std::move(*start->claim);
    case FolderStart::Outcome::handed_over:
        // The process ends with status 0; nothing after this runs.
        std::exit(0);
    case FolderStart::Outcome::timed_out:
        // A timeout falls through to the ShellError below.
        break;
    }
    throw ShellError("Quartela is already running, but it neither presented its window nor ended within " +
                     std::to_string(kStartWaitLimit.count()) + " s");
}

void present_window_on_request(int request_socket) {
    request_source = g_unix_fd_add(request_socket, G_IO_IN, on_present_request, nullptr);
}

void stop_answering_hand_overs() {
    // Exchanging with 0 makes a second call skip the removal.
    if (request_source != 0) g_source_remove(std::exchange(request_source, 0));
    if (auto& instance = shell_state().instance) instance->close_request_socket();
}

}  // namespace quartela::shell::gtk
