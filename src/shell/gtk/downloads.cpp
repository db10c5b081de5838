// Downloads started by the page (the backup export) are written into the user's Downloads
// folder under a free name; any other download is cancelled.
#include "shell/gtk/downloads.hpp"

#include "shell/app_paths.hpp"
#include "shell/download_file.hpp"

#include <webkit2/webkit2.h>

#include <exception>
#include <stdexcept>
#include <filesystem>
#include <string>

namespace quartela::shell::gtk {

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    try {
        std::filesystem::path file = reserve_download_file(user_downloads_folder(), suggested ? suggested : "");
        gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
        if (!uri) throw std::runtime_error("not a file path");
        // The reserved empty file is ours to replace; on failure it is removed again.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, uri);
        g_free(uri);
        g_signal_connect_data(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError*, gpointer path) {
            std::error_code ignored;
            std::filesystem::remove(static_cast<const char*>(path), ignored);
        }), g_strdup(file.c_str()), +[](gpointer path, GClosure*) { g_free(path); }, GConnectFlags(0));
    } catch (const std::exception&) {
        webkit_download_cancel(download);
    }
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer view) {
    if (webkit_download_get_web_view(download) != static_cast<WebKitWebView*>(view)) {
        webkit_download_cancel(download);
        return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void save_page_downloads(WebKitWebContext* context, WebKitWebView* view) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), view);
}

}  // namespace quartela::shell::gtk
