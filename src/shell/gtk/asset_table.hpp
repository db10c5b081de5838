// The page's build output, stored in the program as Brotli-compressed files keyed by
// absolute path ("/index.html", "/assets/..."). The table is generated at build time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quartela::shell::gtk {

struct StoredAsset {
    const char* path;
    const unsigned char* brotli;  // compressed bytes
    std::size_t brotli_size;
    std::size_t size;             // size once decompressed
};

extern const StoredAsset kStoredAssets[];
extern const std::size_t kStoredAssetCount;

struct ServedAsset {
    std::string body;
    std::string mime_type;
};

// Looks up `path` (query and fragment ignored; "/" means "/index.html") and decompresses it.
// Returns nothing for an unknown path.
std::optional<ServedAsset> load_asset(std::string_view path);

// The media type for a file name, by its extension.
std::string mime_type_for(std::string_view path);

}  // namespace quartela::shell::gtk
