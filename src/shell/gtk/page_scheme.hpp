// The stored page, served through the "quartela" scheme at quartela://localhost/.
// Called on the GTK main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quartela::shell::gtk {

extern const std::string kScheme;
extern const std::string kLocalPrefix;

// Whether `view` shows a page of the stored page's origin.
bool is_local_page(WebKitWebView* view);

// Answers `request` with `body` (owned by the response until WebKit has read it).
void finish_with(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                 const std::string& mime_type);

// Answers `request` with the stored file at its path, or 404 "Not Found".
void serve_asset(WebKitURISchemeRequest* request);

}  // namespace quartela::shell::gtk
