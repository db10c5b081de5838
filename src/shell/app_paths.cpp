/*
 * Builds the application's folders from GLib's XDG user directories, each joined with the
 * identifier; the log and web view folders sit inside the data and cache folders, so they follow
 * them.
 */
#include "shell/app_paths.hpp"

#include <glib.h>

namespace quartela::shell {

AppPaths AppPaths::for_identifier(const std::string& identifier) {
    AppPaths paths;
    paths.app_config = std::filesystem::path(g_get_user_config_dir()) / identifier;
    paths.app_data = std::filesystem::path(g_get_user_data_dir()) / identifier;
    paths.app_local_data = paths.app_data;
    paths.app_cache = std::filesystem::path(g_get_user_cache_dir()) / identifier;
    paths.app_log = paths.app_data / "logs";
    paths.webview_data = paths.app_cache / "webview";
    return paths;
}

std::filesystem::path user_downloads_folder() {
    // An empty directory string counts as unset.
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) {
        return dir;
    }
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

}  // namespace quartela::shell
