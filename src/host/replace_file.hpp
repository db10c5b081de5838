// Replaces a file's content so that a crash or a full disk never leaves it half-written: the
// new content goes to a locked temporary file beside it (base/temporary_file.hpp), is flushed
// to disk, then renamed over the target.
#pragma once

#include <filesystem>
#include <string_view>

namespace quartela::host {

// Creates `target` or replaces it whole, keeping an existing file's permissions. Throws
// OsError; on failure the target is as it was and no temporary file is left.
void replace_file_contents(const std::filesystem::path& target, std::string_view content);

}  // namespace quartela::host
