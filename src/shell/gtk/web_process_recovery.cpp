/*
 * Reacts when a web view's process ends. The bridge first drops the texts kept for the dead page.
 * Then, unless the window is closing or gone, the page is either reloaded or replaced by a label.
 * Each connection owns its own PageReloadRule, which is freed together with the signal handler.
 */
#include "shell/gtk/web_process_recovery.hpp"

#include "config/app_config.hpp"
#include "shell/gtk/shell_state.hpp"
#include "shell/page_reload_rule.hpp"

#include <gtk/gtk.h>

#include <string>

namespace quartela::shell::gtk {

namespace {

constexpr const char* kStoppedText =
    "La page de Quartela s’est arrêtée trois fois en une minute.\n"
    "Fermez Quartela puis rouvrez-le : vos données enregistrées sont conservées.";

// Shown in the page's place: a label needs no web process. The view stays alive (other parts
// of the shell keep referring to it) but out of the window.
void show_stopped_text(GtkWidget* window, WebKitWebView* view) {
    // The extra reference is taken before removal, because the container drops its own reference
    // and shell_state().view still points at the view.
    g_object_ref(view);
    gtk_container_remove(GTK_CONTAINER(window), GTK_WIDGET(view));
    GtkWidget* label = gtk_label_new(kStoppedText);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_widget_set_margin_start(label, 48);
    gtk_widget_set_margin_end(label, 48);
    gtk_container_add(GTK_CONTAINER(window), label);
    gtk_widget_show(label);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto& state = shell_state();
    // This runs before the closing check, so the texts are released even while the window is
    // closing.
    if (state.bridge) state.bridge->replace_page();
    if (state.closing || !state.window) return;
    // `data` is the rule allocated when the handler was connected, so the count of ends persists
    // from one termination to the next.
    if (static_cast<PageReloadRule*>(data)->reload_after_end()) {
        webkit_web_view_load_uri(view, std::string(config::kPageUrl).c_str());
    } else {
        show_stopped_text(state.window, view);
    }
}

}  // namespace

void recover_when_web_process_ends(WebKitWebView* view) {
    // The destroy notify deletes the rule when the handler is disconnected or the view is
    // finalised.
    g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), new PageReloadRule(),
                          [](gpointer rule, GClosure*) { delete static_cast<PageReloadRule*>(rule); },
                          GConnectFlags{});
}

}  // namespace quartela::shell::gtk
