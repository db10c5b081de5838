/*
 * Builds a change signature for the imports folder from its listing alone. Each ".json" entry
 * contributes its name, size and modification time, and the entries are sorted by bytes so the
 * listing order does not matter. The command copies the folder path under the read lock, lists the
 * folder on the runtime's background pool and replies with the signature as a JSON string.
 */
#include "host/import_revision.hpp"

#include "base/utf8.hpp"
#include "host/background.hpp"
#include "host/imports_dir_copy.hpp"
#include "host/imports_folder.hpp"
#include "json/json_io.hpp"

#include <algorithm>
#include <vector>

namespace quartela::host {

std::string import_revision_of(const std::filesystem::path& imports_dir) {
    FolderListing listing(imports_dir);
    std::vector<std::string> entries;
    while (auto name = listing.next()) {
        if (!has_json_extension(*name)) continue;
        auto metadata = listing.metadata(*name);
        // A file rewritten with the same size still changes the signature through its modification
        // time, in whole milliseconds.
        entries.push_back(base::to_text_lossy(*name) + ":" + std::to_string(metadata.size) + ":" +
                          to_decimal(metadata.modified_ms));
    }
    // std::string compares bytes as unsigned values, so this is UTF-8 byte order.
    std::sort(entries.begin(), entries.end());
    std::string revision;
    for (const auto& entry : entries) {
        if (!revision.empty()) revision.push_back('|');
        revision += entry;
    }
    return revision;
}

boost::asio::awaitable<std::string> import_revision(SharedPairingState state, shell::Runtime& runtime) {
    auto imports_dir = co_await copy_imports_dir(std::move(state));
    auto work = [imports_dir] { return import_revision_of(imports_dir); };
    auto revision = co_await run_in_background(runtime, std::move(work));
    std::string reply;
    json::write_string(revision, reply);
    co_return reply;
}

}  // namespace quartela::host
