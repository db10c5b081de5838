/*
 * Removes one inspection, by id, from every stored upload file. The command first copies the
 * imports folder path out of the shared pairing state, then runs the folder walk on the blocking
 * pool. Each .json file is parsed strictly, its data.inspections list is filtered in place, and
 * the file is replaced with key-sorted JSON.
 */
#include "host/delete_imported_inspection.hpp"

#include "base/whole_file.hpp"
#include "host/background.hpp"
#include "host/imports_dir_copy.hpp"
#include "host/imports_folder.hpp"
#include "host/replace_file.hpp"
#include "json/json_io.hpp"

#include <boost/json/object.hpp>

namespace quartela::host {

void remove_imported_by_id(boost::json::array& items, std::string_view id) {
    auto matches = [id](const boost::json::value& item) {
        const auto* object = item.if_object();
        if (object == nullptr) return false;
        const auto* item_id = object->if_contains("id");
        // Items without an `id`, or whose `id` is not a string, are kept.
        return item_id != nullptr && item_id->is_string() && std::string_view(item_id->get_string()) == id;
    };
    // `kept` marks the end of the surviving items; each survivor moves down over removed ones, and
    // erase drops the tail. For example, ids [a,b,a,c] with "a" removed leave [b,c].
    auto kept = items.begin();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (matches(*it)) continue;
        if (kept != it) *kept = std::move(*it);
        ++kept;
    }
    items.erase(kept, items.end());
}

namespace {

// Yields null unless the upload is an object whose `data` is an object holding an array
// `inspections`.
boost::json::array* inspections_of(boost::json::value& upload) {
    auto* packet = upload.if_object();
    if (packet == nullptr) return nullptr;
    auto* data = packet->if_contains("data");
    if (data == nullptr || !data->is_object()) return nullptr;
    auto* inspections = data->get_object().if_contains("inspections");
    return inspections == nullptr ? nullptr : inspections->if_array();
}

}  // namespace

void delete_imported_inspection_in(const std::filesystem::path& imports_dir, std::string_view inspection_id) {
    FolderListing listing(imports_dir);
    while (auto name = listing.next()) {
        if (!has_json_extension(*name)) continue;
        const auto path = imports_dir / *name;
        auto upload = json::try_parse_strict(base::read_whole_file(path));
        // Files that fail strict parsing are left unchanged.
        if (!upload) continue;
        auto* inspections = inspections_of(*upload);
        if (inspections == nullptr) continue;
        remove_imported_by_id(*inspections, inspection_id);
        // Written back even when no item matched.
        replace_file_contents(path, json::write_sorted(*upload));
    }
}

boost::asio::awaitable<std::string> delete_imported_inspection(SharedPairingState state,
                                                               shell::Runtime& runtime,
                                                               std::string inspection_id) {
    // The worker then uses only this copied path, not the shared state.
    auto imports_dir = co_await copy_imports_dir(std::move(state));
    // Named before the co_await, as background.hpp requires; it owns copies of the path and the
    // id.
    auto work = [imports_dir, id = std::move(inspection_id)] { delete_imported_inspection_in(imports_dir, id); };
    co_await run_in_background(runtime, std::move(work));
    co_return "null";
}

}  // namespace quartela::host
