// File operations on the imports folder shared by the upload-folder commands: the ".json"
// name rule, the listing in the platform's order, and entry metadata (whole files are read with base/whole_file.hpp).
#pragma once

#include <dirent.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quartela::host {

// True when the text after the last "." of `file_name` is exactly "json" (case-sensitive);
// a name whose only "." is its first character has no extension.
bool has_json_extension(std::string_view file_name);

// The folder's entries in listing order, without "." and "..". Throws OsError.
class FolderListing {
public:
    explicit FolderListing(const std::filesystem::path& folder);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // The next entry's file name, or nothing at the end.
    std::optional<std::string> next();

    struct Metadata {
        std::uint64_t size = 0;
        // Milliseconds since 1970-01-01T00:00:00Z of the last write, truncated; 0 before it.
        unsigned __int128 modified_ms = 0;
    };
    // Size and modification time of an entry, not following a link.
    Metadata metadata(const std::string& name) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    DIR* dir_ = nullptr;
};

std::string to_decimal(unsigned __int128 value);

}  // namespace quartela::host
