/*
 * Serves the page files stored in the program. load_asset strips the query, finds the entry by
 * exact path match, decompresses its Brotli bytes into a string of the recorded size, and adds a
 * media type from mime_type_for. An unknown path returns nothing, and so does a decompression that
 * fails or gives another size.
 */
#include "shell/gtk/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace quartela::shell::gtk {

namespace {

// Cuts at the first '?' or '#': "/app.js?v=2#x" becomes "/app.js".
std::string_view strip_query(std::string_view path) {
    auto end = path.find_first_of("?#");
    return end == std::string_view::npos ? path : path.substr(0, end);
}

}  // namespace

std::optional<ServedAsset> load_asset(std::string_view request_path) {
    std::string_view path = strip_query(request_path);
    if (path.empty() || path == "/") path = "/index.html";
    const auto* begin = kStoredAssets;
    const auto* end = kStoredAssets + kStoredAssetCount;
    const auto* found = std::find_if(begin, end, [&](const StoredAsset& asset) {
        // Entries with a null path are skipped.
        return asset.path != nullptr && path == asset.path;
    });
    if (found == end) return std::nullopt;

    ServedAsset served;
    served.body.resize(found->size);
    // decoded_size goes in as the buffer size and comes back as the bytes written. Any difference
    // from the recorded size is treated as a failure.
    size_t decoded_size = found->size;
    if (BrotliDecoderDecompress(found->brotli_size, found->brotli, &decoded_size,
                                reinterpret_cast<uint8_t*>(served.body.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
        decoded_size != found->size) {
        return std::nullopt;
    }
    served.mime_type = mime_type_for(path);
    return served;
}

std::string mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".wasm", "application/wasm"},
        {".bcmap", "application/octet-stream"},
        {".pfb", "application/octet-stream"},
    }};
    // The first extension that matches wins, and the match is case-sensitive: "LOGO.PNG" gets the
    // default type.
    for (const auto& [extension, type] : types) {
        if (path.ends_with(extension)) return std::string(type);
    }
    return "application/octet-stream";
}

}  // namespace quartela::shell::gtk
