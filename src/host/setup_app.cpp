// The setup hook: runs once on the main thread after window "main" exists.
#include "host/host.hpp"
#include "host/create_folders.hpp"
#include "host/pairing_state.hpp"
#include "host/save_inspection_pdf.hpp"
#include "host/sync/sync_server.hpp"

#include "base/temporary_file.hpp"

#include <filesystem>
#include <stdexcept>

namespace quartela::host {

namespace {

constexpr const char* MAIN_WINDOW = "main";

// Starts the local sync server as a detached task on the runtime, with its own reference to
// the pairing state; nothing waits for it or hears of its end.
void start_sync_server(shell::App& app, SharedPairingState state, const SyncServerPlace& place) {
    shell::Runtime& runtime = app.runtime();
    runtime.spawn([&runtime, state = std::move(state), place] {
        sync::run_sync_server(runtime, state, place.address, place.port);
    });
}

// Writes cut short by a kill leave their temporary files (replace_file.hpp) beside their
// targets: uploads and their rewrites in the imports folder, PDF reports in Downloads.
void remove_abandoned_writes(const std::filesystem::path& imports_dir) {
    base::remove_abandoned_temporary_files(imports_dir, ".json");
    if (auto downloads = downloads_folder()) base::remove_abandoned_temporary_files(*downloads, ".pdf");
}

}  // namespace

void setup_app(shell::App& app) { setup_app_serving(app, SyncServerPlace{}); }

void setup_app_serving(shell::App& app, const SyncServerPlace& place) {
    auto icon = app.default_window_icon();
    auto* windows = app.windows();
    if (icon && windows != nullptr && windows->has_window(MAIN_WINDOW)) {
        windows->set_window_icon(MAIN_WINDOW, *icon);
    }

    const std::filesystem::path& app_data = app.paths().app_data;
    if (app_data.empty()) throw std::runtime_error("unknown path");
    const auto imports_dir = app_data / IMPORTS_DIR_NAME;
    create_folders(imports_dir);
    remove_abandoned_writes(imports_dir);

    auto state = make_pairing_state(generate_pairing_code(), imports_dir);
    app.state().manage(state);
    start_sync_server(app, state, place);
}

}  // namespace quartela::host
