#pragma once

#include <webkit2/webkit2.h>

namespace quartela::shell::gtk {

// Saves the downloads that `view` starts into the user's Downloads folder under a free name;
// downloads from anywhere else are cancelled.
void save_page_downloads(WebKitWebContext* context, WebKitWebView* view);

}  // namespace quartela::shell::gtk
