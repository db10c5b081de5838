// Creates a folder with every missing parent, failing with mkdir's own error.
#pragma once

#include <filesystem>

namespace quartela::host {

// An existing folder is fine; anything else already at the path fails with "File exists".
// Throws OsError.
void create_folders(const std::filesystem::path& folder);

}  // namespace quartela::host
