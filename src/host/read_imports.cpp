#include "host/read_imports.hpp"

#include "host/background.hpp"
#include "host/imports_dir_copy.hpp"
#include "host/imports_folder.hpp"
#include "host/json_io.hpp"

namespace quartela::host {

std::string read_imports_in(const std::filesystem::path& imports_dir) {
    FolderListing listing(imports_dir);
    std::string reply = "[";
    bool first = true;
    while (auto name = listing.next()) {
        if (!has_json_extension(*name)) continue;
        std::string content = read_whole_file(imports_dir / *name);
        auto value = json::try_parse_strict(content);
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
