#include "host/read_imports.hpp"

#include "base/large_buffer.hpp"
#include "base/os_error.hpp"
#include "base/whole_file.hpp"
#include "host/background.hpp"
#include "host/imports_dir_copy.hpp"
#include "host/imports_folder.hpp"
#include "json/json_io.hpp"

#include <vector>

namespace quartela::host {

std::string read_imports_in(const std::filesystem::path& imports_dir) {
    FolderListing listing(imports_dir);
    std::vector<std::string> names;
    std::size_t expected_size = 2;
    while (auto name = listing.next()) {
        if (!has_json_extension(*name)) continue;
        // Uploads are stored compact and key-sorted, so the reply is about as long as the
        // files: their sizes (when the listing tells them) size the reply once.
        try {
            expected_size += listing.metadata(*name).size + 1;
        } catch (const base::OsError&) {
        }
        names.push_back(std::move(*name));
    }
    std::string reply;
    // Replies reach hundreds of megabytes.
    base::reserve_large(reply, expected_size);
    reply.push_back('[');
    bool first = true;
    for (const auto& name : names) {
        auto value = json::try_parse_strict(base::read_whole_file(imports_dir / name));
        if (!value) continue;
        if (!first) reply.push_back(',');
        first = false;
        json::write_sorted(*value, reply);
    }
    reply.push_back(']');
    return reply;
}

boost::asio::awaitable<std::string> read_imports(SharedPairingState state, shell::Runtime& runtime) {
    auto imports_dir = co_await copy_imports_dir(std::move(state));
    auto work = [imports_dir] { return read_imports_in(imports_dir); };
    co_return co_await run_in_background(runtime, std::move(work));
}

}  // namespace quartela::host
