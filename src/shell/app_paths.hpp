// The application's known folders on Linux, from the XDG base directories (GLib).
#pragma once

#include <filesystem>
#include <string>

namespace quartela::shell {

struct AppPaths {
    std::filesystem::path app_config;      // $XDG_CONFIG_HOME/<identifier>
    std::filesystem::path app_data;        // $XDG_DATA_HOME/<identifier>: database and "imports"
    std::filesystem::path app_local_data;  // same folder as app_data on Linux
    std::filesystem::path app_cache;       // $XDG_CACHE_HOME/<identifier>
    std::filesystem::path app_log;         // app_data/logs
    std::filesystem::path webview_data;    // app_cache/webview: the web view's own storage

    static AppPaths for_identifier(const std::string& identifier);
};

// The user's Downloads folder: XDG's download directory, else $HOME/Downloads.
std::filesystem::path user_downloads_folder();

}  // namespace quartela::shell
