/*
 * Wraps the program's setup hook and both command paths so that they emit start-up milestones
 * through mark; when QUARTELA_START_TRACE is unset, trace_start leaves the parts untouched. The
 * setup wrapper connects to the shell window and its web view for the map and load stages. The
 * plugin and handler wrappers both pass through note_command, which marks only the first command
 * and wraps its responder to mark the first reply.
 */
#include "start_trace.hpp"

#include "start_mark.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <utility>

namespace quartela::shell::bench {

namespace {

bool tracing() {
    static const bool enabled = std::getenv("QUARTELA_START_TRACE") != nullptr;
    return enabled;
}

// Answers through the page's own responder and marks the host's first reply on the way.
class FirstReplyResponder final : public shell::Responder {
public:
    explicit FirstReplyResponder(std::shared_ptr<shell::Responder> inner) : inner_(std::move(inner)) {}

protected:
    void deliver(bool ok, std::string payload) override {
        mark("first-reply");
        if (ok) {
            inner_->resolve_json(std::move(payload));
        } else {
            inner_->reject(std::move(payload));
        }
    }

private:
    std::shared_ptr<shell::Responder> inner_;
};

std::atomic<bool> first_command_seen{false};

void note_command(shell::Invocation& invocation) {
    // exchange reads and sets the flag in one step, so even if both command paths race, only one
    // call gets past; later commands go through unmarked.
    if (first_command_seen.exchange(true)) return;
    mark("first-command", invocation.name.c_str());
    invocation.responder = std::make_shared<FirstReplyResponder>(std::move(invocation.responder));
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    switch (event) {
        case WEBKIT_LOAD_STARTED: mark("load-started"); break;
        case WEBKIT_LOAD_COMMITTED: mark("load-committed"); break;
        case WEBKIT_LOAD_FINISHED: mark("load-finished"); break;
        default: break;
    }
}

// The shell's one window and its web view, found from GTK's list of windows.
void watch_window() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) continue;
        // The unary plus turns the captureless lambda into a function pointer for G_CALLBACK.
        // Returning FALSE lets other map-event handlers run, and the mark repeats at every later
        // map.
        g_signal_connect(item->data, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
            mark("window-mapped");
            return FALSE;
        }), nullptr);
        auto* view = WEBKIT_WEB_VIEW(child);
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    }
    g_list_free(windows);
}

}  // namespace

void trace_start(ProgramParts& parts) {
    if (!tracing()) return;
    // watch_window runs before the wrapped setup, so it only finds toplevel windows that already
    // exist when the hook is called.
    parts.setup = [setup = std::move(parts.setup)](shell::App& app) {
        mark("setup");
        watch_window();
        setup(app);
    };
    parts.plugins = [plugins = std::move(parts.plugins)](shell::App& app, shell::Invocation invocation) {
        note_command(invocation);
        plugins(app, std::move(invocation));
    };
    parts.handler = [handler = std::move(parts.handler)](shell::App& app, shell::Invocation& invocation) {
        note_command(invocation);
        return handler(app, invocation);
    };
}

}  // namespace quartela::shell::bench
