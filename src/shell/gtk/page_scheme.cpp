/*
 * Serves the stored page through the custom scheme. is_local_page checks a view's address against
 * the scheme's localhost prefix. serve_asset looks up the request path in the asset table.
 * finish_with turns a status, MIME type and body into a finished WebKit response.
 */
#include "shell/gtk/page_scheme.hpp"

#include "config/app_config.hpp"
#include "shell/gtk/asset_table.hpp"

#include <string_view>
#include <utility>

namespace quartela::shell::gtk {

const std::string kScheme(config::kScheme);
const std::string kLocalPrefix = kScheme + "://localhost/";

bool is_local_page(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    // A view that has not loaded anything yet has a null address and counts as not local.
    return uri != nullptr && std::string_view(uri).starts_with(kLocalPrefix);
}

void finish_with(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                 const std::string& mime_type) {
    // The body is moved to the heap so that its bytes stay valid without a copy; the free function
    // deletes the string once the last holder of the GBytes lets go.
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, status, reason);
    webkit_uri_scheme_response_set_content_type(response, mime_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Only the references taken in this function are released here.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serve_asset(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A request without a path is looked up as the root "/".
    auto asset = load_asset(path ? path : "/");
    if (!asset) {
        finish_with(request, 404, "Not Found", "", "text/plain; charset=utf-8");
        return;
    }
    finish_with(request, 200, "OK", std::move(asset->body), asset->mime_type);
}

}  // namespace quartela::shell::gtk
