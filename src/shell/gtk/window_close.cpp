/*
 * Turns a close request into a delayed close. begin_closing hides the window, arms a timeout and
 * asks the page asynchronously whether its calls have settled. Whichever comes first, the page's
 * answer (followed by the wait for downloads) or the timeout, calls finish_closing, which removes
 * the timeout and destroys the window. limit_source and latest_dialog are shared by these
 * callbacks, and the shell state's closing flag stops a second request from starting the sequence
 * again.
 */
#include "shell/gtk/window_close.hpp"

#include "shell/bridge.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/instance_handover.hpp"
#include "shell/gtk/shell_state.hpp"

#include <iostream>
#include <string>
#include <utility>

namespace quartela::shell::gtk {

namespace {

// The id of the close timeout, or 0 when none is armed.
guint limit_source = 0;
// The page's latest alert or confirm dialog: while one is shown the page cannot answer, so the
// close dismisses it (a dismissed one is closed again to no effect).
WebKitScriptDialog* latest_dialog = nullptr;

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    // Only the newest dialog is kept; the reference on the previous one is released.
    if (latest_dialog) webkit_script_dialog_unref(latest_dialog);
    latest_dialog = webkit_script_dialog_ref(dialog);
    // Returning FALSE lets WebKit's default handler show the dialog.
    return FALSE;  // shown as usual
}

void finish_closing() {
    // The id is zeroed as it is removed, so a later call does not remove a source that is already
    // gone.
    if (limit_source != 0) g_source_remove(std::exchange(limit_source, 0));
    // The window's destroy handler sets the pointer to null, so a second call does nothing.
    if (GtkWidget* window = shell_state().window) gtk_widget_destroy(window);
}

void on_calls_settled(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    // The value is not used. An error, for example when the web process has ended, still leads on
    // to the close.
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) g_object_unref(value);
    if (error) {
        std::cerr << "closing without the page's calls: " << error->message << std::endl;
        g_error_free(error);
    }
    // A backup being written is finished too: it is moved into Downloads only once complete.
    when_page_downloads_done(finish_closing);
}

gboolean on_limit(gpointer) {
    // The source removes itself by returning G_SOURCE_REMOVE, so the id is cleared first and
    // finish_closing will not remove it again.
    limit_source = 0;
    std::cerr << "closing although the page still has calls in flight after " << kCloseWaitLimit.count() << " s"
              << std::endl;
    finish_closing();
    return G_SOURCE_REMOVE;
}

void begin_closing() {
    auto& state = shell_state();
    // Repeated close requests, or requests after destruction, are ignored.
    if (state.closing || !state.window) return;
    state.closing = true;
    gtk_widget_hide(state.window);
    stop_answering_hand_overs();
    if (latest_dialog) webkit_script_dialog_close(latest_dialog);
    // With kCloseWaitLimit at 120 s, on_limit fires two minutes after the close began unless the
    // page settles first.
    limit_source = g_timeout_add_seconds(static_cast<guint>(kCloseWaitLimit.count()), on_limit, nullptr);
    // The script is built once, on the first close, and calls the page's settle function through
    // window.
    static const std::string ask = "return window." + std::string(kCallsSettled) + "();";
    webkit_web_view_call_async_javascript_function(state.view, ask.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_calls_settled, nullptr);
}

}  // namespace

void close_when_calls_settled(GtkWidget* window, WebKitWebView* view) {
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
        begin_closing();
        // Returning TRUE stops GTK's default handler from destroying the window right away.
        return TRUE;
    }), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) { begin_closing(); }), nullptr);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace quartela::shell::gtk
