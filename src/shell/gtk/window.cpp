// GTK 3 + WebKitGTK 4.1 implementation of the shell: the one window and its web view, which
// shows the stored page (page_scheme), talks to the command bridge (page_bridge), accepts
// WebDriver (automation) and is presented when a later copy starts (instance_handover).
#include "shell/gtk/shell.hpp"

#include "base/startup_failure.hpp"
#include "config/app_config.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/instance_handover.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/shell_state.hpp"
#include "shell/gtk/window_close.hpp"
#include "shell/gtk/web_process_recovery.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quartela::shell::gtk {

namespace {

class GtkWindowHost final : public WindowHost {
public:
    GtkWindowHost(std::string label, GtkWindow* window) : label_(std::move(label)), window_(window) {}

    bool has_window(const std::string& label) const override { return label == label_ && window_ != nullptr; }

    void set_window_icon(const std::string& label, const Icon& icon) override {
        if (!has_window(label)) throw std::runtime_error("window not found: " + label);
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.rgba.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4) {
            throw std::runtime_error("invalid icon: the pixels do not match its size");
        }
        GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                      icon.height, icon.width * 4);
        g_bytes_unref(bytes);
        if (!pixbuf) throw std::runtime_error("invalid icon: cannot make an image from its pixels");
        gtk_window_set_icon(window_, pixbuf);
        gtk_window_set_default_icon(pixbuf);
        g_object_unref(pixbuf);
    }

private:
    std::string label_;
    GtkWindow* window_;
};

// Large call messages are posted to the upload path; every other path is a stored file.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (path && std::string_view(path) == kUploadPath) {
        accept_upload(request);
        return;
    }
    serve_asset(request);
}

// Navigation is kept on the stored page: other addresses are not opened in the window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view target = uri ? uri : "";
    if (target.starts_with(kLocalPrefix) || target.starts_with("about:") || target.starts_with("blob:") ||
        target.starts_with("data:")) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

WebKitWebContext* make_web_context(const AppPaths& paths) {
    std::filesystem::path data = paths.webview_data;
    std::filesystem::path cache = paths.app_cache / "webview-cache";
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);

    webkit_web_context_register_uri_scheme(context, kScheme.c_str(), on_scheme_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure, so that the page gets a secure context (crypto.randomUUID, workers, clipboard).
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme.c_str());
    return context;
}

WebKitWebView* make_web_view(WebKitWebContext* context, bool automation) {
    WebKitUserContentManager* manager = make_bridge_content_manager();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              manager, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                              nullptr));
    g_object_unref(manager);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    // Files dropped on the window are taken by the shell and never reach the page.
    gtk_drag_dest_unset(GTK_WIDGET(view));
    return view;
}

}  // namespace

ShellState& shell_state() {
    static ShellState state;
    return state;
}

void ShellBuilder::run(AppContext context) {
    auto& state = shell_state();
    auto paths = AppPaths::for_identifier(std::string(config::kIdentifier));
    state.instance = claim_data_folder_or_hand_over(paths);

    // Named after the application identifier, so the window's class (X11) and application id
    // (Wayland) tie it to the installed desktop entry of the same name. GTK's start-up sets the
    // class from the name, capitalised, so the class is set again once it has run.
    g_set_prgname(std::string(config::kIdentifier).c_str());
    if (!gtk_init_check(nullptr, nullptr)) throw ShellError("failed to initialise GTK (is a display available?)");
    gdk_set_program_class(std::string(config::kIdentifier).c_str());
    state.app = std::make_unique<App>(std::string(config::kIdentifier), paths, std::move(context.default_window_icon),
                                      Runtime::global());
    state.bridge = std::make_unique<CommandBridge>(*state.app, std::move(plugins_), std::move(handler_));
    state.automation = automation_requested();

    WebKitWebContext* web_context = make_web_context(paths);
    if (state.automation) allow_automation(web_context);

    const auto& window_config = config::kMainWindow;
    state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(state.window);
    gtk_window_set_title(window, std::string(window_config.title).c_str());
    gtk_window_set_default_size(window, window_config.width, window_config.height);
    GdkGeometry limits{};
    limits.min_width = window_config.min_width;
    limits.min_height = window_config.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, window_config.resizable);
    g_signal_connect(state.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
        shell_state().window = nullptr;
        gtk_main_quit();
    }), nullptr);

    state.view = make_web_view(web_context, state.automation);
    recover_when_web_process_ends(state.view);
    save_page_downloads(web_context, state.view, paths.app_data);
    g_object_unref(web_context);
    gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
    close_when_calls_settled(state.window, state.view);
    state.windows = std::make_unique<GtkWindowHost>(std::string(window_config.label), window);
    state.app->set_windows(state.windows.get());

    // The web process starts with the load, so it starts while the setup hook and the window's
    // mapping run. The page's commands arrive through the event loop, which runs only after the
    // hook has returned: none can reach the host before it.
    webkit_web_view_load_uri(state.view, std::string(config::kPageUrl).c_str());
    if (setup_) {
        try {
            setup_(*state.app);
        } catch (const std::exception& error) {
            std::cerr << "error while running setup hook: " << error.what() << std::endl;
            std::_Exit(base::kStartupFailureStatus);
        }
    }

    gtk_widget_show_all(state.window);
    if (int request_socket = state.instance->request_socket(); request_socket >= 0) {
        present_window_on_request(request_socket);
    }
    gtk_main();
    // The window is closed and the page's calls have settled; dropping the bridge releases the
    // plugins, which finish the statements already posted and close their database connections.
    state.bridge.reset();
    std::exit(0);
}

}  // namespace quartela::shell::gtk
