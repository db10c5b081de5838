/*
 * Holds the build-time permission tables: a key-sorted array of allowed commands and the file
 * plugin's allowed folder patterns. Every entry carries the same grant, which confines the call to
 * the window labelled "main", any of its web views, and a page from the stored assets. Two static
 * assertions keep the keys strictly ascending, so a new command must be inserted at its byte-order
 * place. The two accessors hand out spans over namespace-scope constants, which live for the whole
 * run.
 */
#include "config/permissions.hpp"

#include <algorithm>
#include <array>

namespace quartela::config {

namespace {

// Every grant: the window "main", any of its web views, the page from the stored assets.
constexpr Grant kMainWindowLocal{"main", {}, ExecutionContext::local};

// The template size must equal the number of listed entries. Any missing ones would be
// value-initialised with empty keys at the end, which sort before every real key and break the
// ordering assertion below. Keys compare byte by byte, so an underscore (0x5F) sorts before
// lower-case letters and a shorter key sorts before its extensions: "plugin:fs|read" precedes
// "plugin:fs|read_dir", which precedes "plugin:fs|read_file", and "plugin:menu|set_accelerator"
// precedes "plugin:menu|set_as_app_menu".
constexpr std::array<AllowedCommand, 120> kAllowedCommands{{
    {"plugin:app|bundle_type", kMainWindowLocal},
    {"plugin:app|identifier", kMainWindowLocal},
    {"plugin:app|name", kMainWindowLocal},
    {"plugin:app|register_listener", kMainWindowLocal},
    {"plugin:app|remove_listener", kMainWindowLocal},
    {"plugin:app|shell_version", kMainWindowLocal},
    {"plugin:app|supports_multiple_windows", kMainWindowLocal},
    {"plugin:app|version", kMainWindowLocal},

    {"plugin:event|emit", kMainWindowLocal},
    {"plugin:event|emit_to", kMainWindowLocal},
    {"plugin:event|listen", kMainWindowLocal},
    {"plugin:event|unlisten", kMainWindowLocal},

    {"plugin:fs|copy_file", kMainWindowLocal},
    {"plugin:fs|create", kMainWindowLocal},
    {"plugin:fs|exists", kMainWindowLocal},
    {"plugin:fs|fstat", kMainWindowLocal},
    {"plugin:fs|ftruncate", kMainWindowLocal},
    {"plugin:fs|lstat", kMainWindowLocal},
    {"plugin:fs|mkdir", kMainWindowLocal},
    {"plugin:fs|open", kMainWindowLocal},
    {"plugin:fs|read", kMainWindowLocal},
    {"plugin:fs|read_dir", kMainWindowLocal},
    {"plugin:fs|read_file", kMainWindowLocal},
    {"plugin:fs|read_text_file", kMainWindowLocal},
    {"plugin:fs|read_text_file_lines", kMainWindowLocal},
    {"plugin:fs|read_text_file_lines_next", kMainWindowLocal},
    {"plugin:fs|remove", kMainWindowLocal},
    {"plugin:fs|rename", kMainWindowLocal},
    {"plugin:fs|seek", kMainWindowLocal},
    {"plugin:fs|stat", kMainWindowLocal},
    {"plugin:fs|truncate", kMainWindowLocal},
    {"plugin:fs|unwatch", kMainWindowLocal},
    {"plugin:fs|watch", kMainWindowLocal},
    {"plugin:fs|write", kMainWindowLocal},
    {"plugin:fs|write_file", kMainWindowLocal},
    {"plugin:fs|write_text_file", kMainWindowLocal},

    {"plugin:image|from_bytes", kMainWindowLocal},
    {"plugin:image|from_path", kMainWindowLocal},
    {"plugin:image|new", kMainWindowLocal},
    {"plugin:image|rgba", kMainWindowLocal},
    {"plugin:image|size", kMainWindowLocal},

    {"plugin:menu|append", kMainWindowLocal},
    {"plugin:menu|create_default", kMainWindowLocal},
    {"plugin:menu|get", kMainWindowLocal},
    {"plugin:menu|insert", kMainWindowLocal},
    {"plugin:menu|is_checked", kMainWindowLocal},
    {"plugin:menu|is_enabled", kMainWindowLocal},
    {"plugin:menu|items", kMainWindowLocal},
    {"plugin:menu|new", kMainWindowLocal},
    {"plugin:menu|popup", kMainWindowLocal},
    {"plugin:menu|prepend", kMainWindowLocal},
    {"plugin:menu|remove", kMainWindowLocal},
    {"plugin:menu|remove_at", kMainWindowLocal},
    {"plugin:menu|set_accelerator", kMainWindowLocal},
    {"plugin:menu|set_as_app_menu", kMainWindowLocal},
    {"plugin:menu|set_as_help_menu_for_nsapp", kMainWindowLocal},
    {"plugin:menu|set_as_window_menu", kMainWindowLocal},
    {"plugin:menu|set_as_windows_menu_for_nsapp", kMainWindowLocal},
    {"plugin:menu|set_checked", kMainWindowLocal},
    {"plugin:menu|set_enabled", kMainWindowLocal},
    {"plugin:menu|set_icon", kMainWindowLocal},
    {"plugin:menu|set_text", kMainWindowLocal},
    {"plugin:menu|text", kMainWindowLocal},

    {"plugin:path|basename", kMainWindowLocal},
    {"plugin:path|dirname", kMainWindowLocal},
    {"plugin:path|extname", kMainWindowLocal},
    {"plugin:path|is_absolute", kMainWindowLocal},
    {"plugin:path|join", kMainWindowLocal},
    {"plugin:path|normalize", kMainWindowLocal},
    {"plugin:path|resolve", kMainWindowLocal},
    {"plugin:path|resolve_directory", kMainWindowLocal},

    {"plugin:resources|close", kMainWindowLocal},

    {"plugin:sql|close", kMainWindowLocal},
    {"plugin:sql|execute", kMainWindowLocal},
    {"plugin:sql|load", kMainWindowLocal},
    {"plugin:sql|select", kMainWindowLocal},

    {"plugin:tray|get_by_id", kMainWindowLocal},
    {"plugin:tray|new", kMainWindowLocal},
    {"plugin:tray|remove_by_id", kMainWindowLocal},
    {"plugin:tray|set_icon", kMainWindowLocal},
    {"plugin:tray|set_icon_as_template", kMainWindowLocal},
    {"plugin:tray|set_icon_with_as_template", kMainWindowLocal},
    {"plugin:tray|set_menu", kMainWindowLocal},
    {"plugin:tray|set_show_menu_on_left_click", kMainWindowLocal},
    {"plugin:tray|set_temp_dir_path", kMainWindowLocal},
    {"plugin:tray|set_title", kMainWindowLocal},
    {"plugin:tray|set_tooltip", kMainWindowLocal},
    {"plugin:tray|set_visible", kMainWindowLocal},

    {"plugin:webview|get_all_webviews", kMainWindowLocal},
    {"plugin:webview|internal_toggle_devtools", kMainWindowLocal},
    {"plugin:webview|webview_position", kMainWindowLocal},
    {"plugin:webview|webview_size", kMainWindowLocal},

    {"plugin:window|activity_name", kMainWindowLocal},
    {"plugin:window|available_monitors", kMainWindowLocal},
    {"plugin:window|current_monitor", kMainWindowLocal},
    {"plugin:window|cursor_position", kMainWindowLocal},
    {"plugin:window|get_all_windows", kMainWindowLocal},
    {"plugin:window|inner_position", kMainWindowLocal},
    {"plugin:window|inner_size", kMainWindowLocal},
    {"plugin:window|internal_toggle_maximize", kMainWindowLocal},
    {"plugin:window|is_always_on_top", kMainWindowLocal},
    {"plugin:window|is_closable", kMainWindowLocal},
    {"plugin:window|is_decorated", kMainWindowLocal},
    {"plugin:window|is_enabled", kMainWindowLocal},
    {"plugin:window|is_focused", kMainWindowLocal},
    {"plugin:window|is_fullscreen", kMainWindowLocal},
    {"plugin:window|is_maximizable", kMainWindowLocal},
    {"plugin:window|is_maximized", kMainWindowLocal},
    {"plugin:window|is_minimizable", kMainWindowLocal},
    {"plugin:window|is_minimized", kMainWindowLocal},
    {"plugin:window|is_resizable", kMainWindowLocal},
    {"plugin:window|is_visible", kMainWindowLocal},
    {"plugin:window|monitor_from_point", kMainWindowLocal},
    {"plugin:window|outer_position", kMainWindowLocal},
    {"plugin:window|outer_size", kMainWindowLocal},
    {"plugin:window|primary_monitor", kMainWindowLocal},
    {"plugin:window|scale_factor", kMainWindowLocal},
    {"plugin:window|scene_identifier", kMainWindowLocal},
    {"plugin:window|theme", kMainWindowLocal},
    {"plugin:window|title", kMainWindowLocal},
}};

// The projection &AllowedCommand::key with the default less-than makes is_sorted fail on the first
// key that compares below its predecessor. Equal neighbours still pass, which is why the next
// assertion exists. Both checks run in constant evaluation over the constexpr array, so a
// misplaced insertion stops the build instead of surfacing at run time.
static_assert(std::ranges::is_sorted(kAllowedCommands, {}, &AllowedCommand::key),
              "allowed commands must stay in ascending key order");
// With the array already sorted, any repeated key must sit next to its twin, so searching for an
// adjacent equal pair covers every duplicate; reaching end() means none was found. Together the
// two checks make the keys strictly ascending, so each key names exactly one entry.
static_assert(std::ranges::adjacent_find(kAllowedCommands, {}, &AllowedCommand::key) ==
                  kAllowedCommands.end(),
              "allowed commands must not repeat a key");

// The application's configuration, data, local-data, cache and log folders, each with
// everything below it.
constexpr std::array<std::string_view, 10> kFileScopeAllow{
    "$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA",
    "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**",
};

}  // namespace

// The span views the static array directly, so callers get all entries in key order without a
// copy, valid for the whole program.
std::span<const AllowedCommand> allowed_commands() { return kAllowedCommands; }

// Allow holds the ten folder patterns above and deny is an empty span, so nothing is excluded and
// each allowed folder is reachable with everything beneath it.
FileScope file_scope() { return {kFileScopeAllow, {}}; }

}  // namespace quartela::config
