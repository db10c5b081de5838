// The floor of any program on GTK 3 and WebKitGTK 4.1 (build/quartela_bench_floor): a window with
// one web view, made as the program makes its own (a website data manager on folders under
// HOME, a user content manager with a script message handler, the same view settings and
// window size), loading an inline page whose script posts one message as it first runs. The
// message's arrival is marked as `first-command` (bench/shell/start_mark.hpp, with
// QUARTELA_START_TRACE set), then the program ends. bench/shell/cold_start.bench.mjs compares
// the program's start with this one.
#include "start_mark.hpp"

#include "config/app_config.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title></head><body>"
    "<script>window.webkit.messageHandlers.floor.postMessage(\"first-run\");</script></body></html>";

std::string user_folder(const char* xdg_variable, const char* under_home) {
    if (const char* value = std::getenv(xdg_variable); value != nullptr && *value != '\0') return value;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/" + under_home;
}

WebKitWebContext* make_web_context() {
    std::string data = user_folder("XDG_DATA_HOME", ".local/share") + "/quartela-floor/webview";
    std::string cache = user_folder("XDG_CACHE_HOME", ".cache") + "/quartela-floor/webview-cache";
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    return context;
}

void on_first_run(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    quartela::shell::bench::mark("first-command", "script-message");
    gtk_main_quit();
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_STARTED) quartela::shell::bench::mark("load-started");
    if (event == WEBKIT_LOAD_COMMITTED) quartela::shell::bench::mark("load-committed");
}

}  // namespace

int main(int argc, char** argv) {
    quartela::shell::bench::mark("main");
    gtk_init(&argc, &argv);

    WebKitWebContext* context = make_web_context();
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(manager, "floor");
    g_signal_connect(manager, "script-message-received::floor", G_CALLBACK(on_first_run), nullptr);
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
    g_object_unref(manager);
    g_object_unref(context);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

    const auto& window_config = quartela::config::kMainWindow;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(window), window_config.width, window_config.height);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    // As the program does: the load is asked for before the window is shown, so the web
    // process starts while the window maps.
    webkit_web_view_load_html(view, kPage, "about:blank");
    quartela::shell::bench::mark("setup");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
