/*
 * Lets WebDriver drive the shell. allow_automation turns automation on for the context, and each
 * session that starts is given the product name with version 0.1.0. When a session asks for a web
 * view, it is handed the shell's existing view rather than a new one.
 */
#include "shell/gtk/automation.hpp"

#include "config/app_config.hpp"
#include "shell/gtk/shell_state.hpp"

#include <cstdlib>
#include <string>

namespace quartela::shell::gtk {

namespace {

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer) { return shell_state().view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), nullptr);
}

}  // namespace

bool automation_requested() {
    const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
    // A variable that is set but empty counts as not requested.
    return inspector != nullptr && *inspector != '\0';
}

void allow_automation(WebKitWebContext* context) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

}  // namespace quartela::shell::gtk
