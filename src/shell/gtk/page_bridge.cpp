#include "shell/gtk/page_bridge.hpp"

#include "config/app_config.hpp"
#include "base/large_buffer.hpp"
#include "json/ascii_json.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/shell_state.hpp"

#include <jsc/jsc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quartela::shell::gtk {

namespace {

// The reply value is made in the JavaScript context of the message it answers: a value from
// any other context (another JavaScriptCore VM on this thread) corrupts the heap once WebKit
// serialises and frees it.
class PageResponder final : public Responder {
public:
    PageResponder(WebKitScriptMessageReply* reply, JSCContext* context, CommandBridge& bridge)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))),
          bridge_(bridge),
          page_(bridge.page()) {}
    ~PageResponder() override {
        // A handler that dropped the call without answering must not leave the promise pending.
        if (!answered()) reject("The command ended without a reply");
        if (reply_) webkit_script_message_reply_unref(reply_);
        if (context_) g_object_unref(context_);
    }

protected:
    void deliver(bool ok, std::string payload) override {
        // The flag goes last: appended in place, where a leading one would copy the whole reply.
        if (ok && json::find_non_ascii(payload) != std::string::npos) {
            std::string ascii;
            base::reserve_large(ascii, payload.size() + payload.size() / 16 + 1);
            json::append_ascii_json(ascii, payload);
            payload = std::move(ascii);
        }
        if (ok) {
            // A page whose process has ended takes nothing: its reply is only let go.
            auto reply = bridge_.reply_in_pieces(std::move(payload), page_);
            ok = reply.has_value();
            payload = ok ? std::move(*reply) : "The page that made this call was replaced";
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
    CommandBridge& bridge_;
    std::uint64_t page_;  // the page that made the call
};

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

gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer) {
    auto& state = shell_state();
    auto responder = std::make_shared<PageResponder>(reply, jsc_value_get_context(message), *state.bridge);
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

}  // namespace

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

WebKitUserContentManager* make_bridge_content_manager() {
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

}  // namespace quartela::shell::gtk
