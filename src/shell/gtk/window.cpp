// GTK 3 + WebKitGTK 4.1 implementation of the shell: the one window, the stored page served
// through the "quartela" scheme, the command bridge, and automation for WebDriver.
#include "shell/gtk/shell.hpp"

#include "config/app_config.hpp"
#include "shell/ascii_json.hpp"
#include "shell/asset_table.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/large_buffer.hpp"
#include "shell/single_instance.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

namespace quartela::shell {

namespace {

const std::string kScheme(config::kScheme);
const std::string kLocalPrefix = kScheme + "://localhost/";

// ---- replies to the page, always delivered on the GTK main thread ---------------------------

// The reply value is made in the JavaScript context of the message it answers: a value from
// any other context (another JavaScriptCore VM on this thread) corrupts the heap once WebKit
// serialises and frees it.
class PageResponder final : public Responder {
public:
    PageResponder(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~PageResponder() override {
        // A handler that dropped the call without answering must not leave the promise pending.
        if (!answered()) reject("The command ended without a reply");
        if (reply_) webkit_script_message_reply_unref(reply_);
        if (context_) g_object_unref(context_);
    }

protected:
    void deliver(bool ok, std::string payload) override {
        // The flag goes last: appended in place, where a leading one would copy the whole reply.
        if (ok && find_non_ascii(payload) != std::string::npos) {
            std::string ascii;
            reserve_large(ascii, payload.size() + payload.size() / 16 + 1);
            append_ascii_json(ascii, payload);
            payload = std::move(ascii);
        }
        payload += ok ? '1' : '0';
        auto* delivery = new Delivery{std::exchange(reply_, nullptr), std::exchange(context_, nullptr), std::move(payload)};
        // Always through the main loop, also when the answer is made on the main thread itself.
        g_idle_add_full(G_PRIORITY_DEFAULT, &PageResponder::deliver_on_main, delivery, nullptr);
    }

private:
    struct Delivery {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
        std::string text;
    };

    static gboolean deliver_on_main(gpointer data) {
        std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
        // The value may keep referring to the bytes, so they own the text until released.
        auto* text = new std::string(std::move(delivery->text));
        GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                                   [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
        JSCValue* value = jsc_value_new_string_from_bytes(delivery->context, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(delivery->reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(delivery->reply);
        g_object_unref(delivery->context);
        return G_SOURCE_REMOVE;
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

// ---- the stored page, served through the custom scheme --------------------------------------

void finish_with(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                 const std::string& mime_type) {
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, status, reason);
    webkit_uri_scheme_response_set_content_type(response, mime_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// ---- the window --------------------------------------------------------------------------------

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

struct ShellState {
    std::optional<InstanceClaim> instance;
    std::unique_ptr<App> app;
    std::unique_ptr<CommandBridge> bridge;
    std::unique_ptr<GtkWindowHost> windows;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool automation = false;
};

ShellState& shell_state() {
    static ShellState state;
    return state;
}

bool is_local_page(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && std::string_view(uri).starts_with(kLocalPrefix);
}

// Read straight into the JSON text value that the call's argument becomes.
boost::json::string read_body(GInputStream* body, goffset expected_size) {
    boost::json::string text;
    constexpr size_t kChunk = 1 << 20;
    text.reserve(static_cast<size_t>(std::max<goffset>(expected_size, 0)) + kChunk);
    while (true) {
        if (text.capacity() - text.size() < kChunk) text.reserve(text.capacity() * 2);
        gssize count = g_input_stream_read(body, text.data() + text.size(), kChunk, nullptr, nullptr);
        if (count <= 0) break;
        text.grow(static_cast<size_t>(count));
    }
    return text;
}

// A large call message arrives as the body of a POST to the upload path; the answer is the
// token that the page's script message then names.
void accept_upload(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::string_view(method) != "POST") {
        finish_with(request, 405, "Method Not Allowed", "Only POST is accepted here", "text/plain; charset=utf-8");
        return;
    }
    auto& state = shell_state();
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    if (view != state.view || !is_local_page(view)) {
        finish_with(request, 403, "Forbidden", "Commands are only available to the page served by the application",
                    "text/plain; charset=utf-8");
        return;
    }
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) {
        finish_with(request, 400, "Bad Request", "Malformed command message", "text/plain; charset=utf-8");
        return;
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    boost::json::string message;
    try {
        message = read_body(body, headers ? soup_message_headers_get_content_length(headers) : 0);
    } catch (const std::exception&) {  // beyond the longest text a JSON value holds
        g_object_unref(body);
        finish_with(request, 400, "Bad Request", "Malformed command message", "text/plain; charset=utf-8");
        return;
    }
    g_object_unref(body);
    finish_with(request, 200, "OK", state.bridge->store_upload(std::move(message)), "text/plain; charset=utf-8");
}

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (path && std::string_view(path) == kUploadPath) {
        accept_upload(request);
        return;
    }
    auto asset = load_asset(path ? path : "/");
    if (!asset) {
        finish_with(request, 404, "Not Found", "", "text/plain; charset=utf-8");
        return;
    }
    finish_with(request, 200, "OK", std::move(asset->body), asset->mime_type);
}

gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer) {
    auto& state = shell_state();
    auto responder = std::make_shared<PageResponder>(reply, jsc_value_get_context(message));
    if (!jsc_value_is_string(message)) {
        responder->reject("Malformed command message");
        return TRUE;
    }
    GBytes* bytes = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string_view text(data ? data : "", size);
    state.bridge->handle(text, std::string(config::kMainWindow.label), is_local_page(state.view), responder);
    g_bytes_unref(bytes);
    return TRUE;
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

    webkit_web_context_register_uri_scheme(context, kScheme.c_str(), serve_asset, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure, so that the page gets a secure context (crypto.randomUUID, workers, clipboard).
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme.c_str());
    return context;
}

WebKitUserContentManager* make_content_manager() {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    const char* allow[] = {"quartela://*/*", nullptr};
    WebKitUserScript* script = webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "quartela", nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::quartela", G_CALLBACK(on_message_with_reply),
                     nullptr);
    return manager;
}

WebKitWebView* make_web_view(WebKitWebContext* context, bool automation) {
    WebKitUserContentManager* manager = make_content_manager();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              manager, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                              nullptr));
    g_object_unref(manager);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    // window.close() from the page or a WebDriver session closes the window (and the program).
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) {
        if (shell_state().window) gtk_widget_destroy(shell_state().window);
    }), nullptr);
    // Files dropped on the window are taken by the shell and never reach the page.
    gtk_drag_dest_unset(GTK_WIDGET(view));
    return view;
}

// WebDriver starts the program with an inspector address in the environment; only then does
// the web view accept automation.
bool automation_requested() {
    const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
    return inspector != nullptr && *inspector != '\0';
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer) { return shell_state().view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), nullptr);
}

// ---- one copy per data folder -----------------------------------------------------------------

constexpr auto kPresentTimeout = std::chrono::seconds(3);

// The data folder belongs to one running copy. A later copy brings that copy's window to the
// front and ends here with status 0, before it opens anything of the data.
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

void ShellBuilder::run(AppContext context) {
    auto& state = shell_state();
    auto paths = AppPaths::for_identifier(std::string(config::kIdentifier));
    state.instance = claim_data_folder_or_hand_over(paths);

    if (!gtk_init_check(nullptr, nullptr)) throw ShellError("failed to initialise GTK (is a display available?)");
    state.app = std::make_unique<App>(std::string(config::kIdentifier), paths, std::move(context.default_window_icon),
                                      Runtime::global());
    state.bridge = std::make_unique<CommandBridge>(*state.app, std::move(plugins_), std::move(handler_));
    state.automation = automation_requested();

    WebKitWebContext* web_context = make_web_context(paths);
    if (state.automation) {
        webkit_web_context_set_automation_allowed(web_context, TRUE);
        g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    }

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
    save_page_downloads(web_context, state.view);
    g_object_unref(web_context);
    gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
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
            std::_Exit(101);
        }
    }

    gtk_widget_show_all(state.window);
    if (int request_socket = state.instance->request_socket(); request_socket >= 0) {
        g_unix_fd_add(request_socket, G_IO_IN, on_present_request, nullptr);
    }
    gtk_main();
    // Closing the window ends the program; dropping the bridge releases the plugins, which
    // close their database connections.
    state.bridge.reset();
    std::exit(0);
}

}  // namespace quartela::shell
