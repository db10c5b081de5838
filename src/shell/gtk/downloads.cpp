// Downloads started by the page (the backup export) are written into the data folder, then
// moved into the user's Downloads folder under a free name once complete; any other download
// is cancelled.
#include "shell/gtk/downloads.hpp"

#include "shell/app_paths.hpp"
#include "shell/download_file.hpp"
#include "shell/runtime.hpp"

#include <webkit2/webkit2.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quartela::shell::gtk {

namespace {

// A download of the page from its destination to its end, kept on the WebKitDownload.
struct PageDownload {
    std::filesystem::path written;
    std::string suggested;
    bool failed = false;
};

constexpr const char* kPageDownloadKey = "quartela-page-download";

// Page downloads from their destination to their move into Downloads (main thread), and what
// waits for them all to end.
int downloads_in_progress = 0;
std::vector<std::function<void()>> waiting_for_downloads;

void download_ended() {
    if (--downloads_in_progress > 0) return;
    for (auto& then : std::exchange(waiting_for_downloads, {})) then();
}

// What the handlers of the web context are given.
struct PageDownloads {
    WebKitWebView* view;
    std::filesystem::path unfinished;
};

void on_failed(WebKitDownload* download, GError*, gpointer) {
    auto* page_download = static_cast<PageDownload*>(g_object_get_data(G_OBJECT(download), kPageDownloadKey));
    if (!page_download) return;  // cancelled before it had a destination
    page_download->failed = true;
    std::error_code ignored;
    std::filesystem::remove(page_download->written, ignored);
}

// "finished" also follows "failed".
void on_finished(WebKitDownload* download, gpointer) {
    const auto* written = static_cast<PageDownload*>(g_object_get_data(G_OBJECT(download), kPageDownloadKey));
    if (!written || written->failed) return download_ended();
    const auto& page_download = *written;
    // A copy of hundreds of MB (Downloads on another file system) never holds up the window.
    boost::asio::post(Runtime::global().blocking_executor(), [page_download] {
        try {
            move_download_into(page_download.written, user_downloads_folder(), page_download.suggested);
        } catch (const std::exception& error) {
            std::cerr << "the download " << page_download.suggested << " could not be saved: " << error.what() << std::endl;
        }
        g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer) -> gboolean {
            download_ended();
            return G_SOURCE_REMOVE;
        }, nullptr, nullptr);
    });
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer downloads) {
    try {
        const auto& unfinished = static_cast<PageDownloads*>(downloads)->unfinished;
        std::filesystem::create_directories(unfinished);
        auto* page_download = new PageDownload{unfinished_download_file(unfinished), suggested ? suggested : ""};
        g_object_set_data_full(G_OBJECT(download), kPageDownloadKey, page_download,
                               +[](gpointer data) { delete static_cast<PageDownload*>(data); });
        gchar* uri = g_filename_to_uri(page_download->written.c_str(), nullptr, nullptr);
        if (!uri) throw std::runtime_error("not a file path");
        webkit_download_set_destination(download, uri);
        g_free(uri);
    } catch (const std::exception&) {
        webkit_download_cancel(download);
    }
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer downloads) {
    if (webkit_download_get_web_view(download) != static_cast<PageDownloads*>(downloads)->view) {
        webkit_download_cancel(download);
        return;
    }
    ++downloads_in_progress;
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), downloads);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void when_page_downloads_done(std::function<void()> then) {
    if (downloads_in_progress == 0) return then();
    waiting_for_downloads.push_back(std::move(then));
}

void save_page_downloads(WebKitWebContext* context, WebKitWebView* view, const std::filesystem::path& app_data) {
    auto* downloads = new PageDownloads{view, unfinished_downloads_folder(app_data)};
    remove_unfinished_downloads(downloads->unfinished, user_downloads_folder());
    g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started), downloads,
                          +[](gpointer data, GClosure*) { delete static_cast<PageDownloads*>(data); }, GConnectFlags(0));
}

}  // namespace quartela::shell::gtk
