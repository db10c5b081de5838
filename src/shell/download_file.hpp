// Where a download started by the page is written: the user's Downloads folder, under the name
// the page suggested, made free the way browsers do ("name (1).ext") so that no earlier file is
// replaced or lost.
#pragma once

#include <filesystem>
#include <string_view>

namespace quartela::shell {

// The suggested name reduced to a plain file name: its last path component, without leading
// dots; "download" when nothing is left.
std::string download_file_name(std::string_view suggested);

// Creates `folder` when missing and reserves a free file for the download by creating it empty
// (exclusively, so two downloads at once never get the same name). Throws std::system_error.
std::filesystem::path reserve_download_file(const std::filesystem::path& folder, std::string_view suggested);

}  // namespace quartela::shell
