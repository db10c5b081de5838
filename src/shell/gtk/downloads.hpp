#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>

namespace quartela::shell::gtk {

// Saves the downloads that `view` starts into the user's Downloads folder under a free name,
// each written first into the data folder `app_data` and moved into Downloads once complete
// (shell/download_file.hpp); downloads from anywhere else are cancelled. Removes at once what
// downloads cut short left there.
void save_page_downloads(WebKitWebContext* context, WebKitWebView* view, const std::filesystem::path& app_data);

// Calls `then` once no page download is being written or moved into Downloads (at once when
// none is). Main thread.
void when_page_downloads_done(std::function<void()> then);

}  // namespace quartela::shell::gtk
