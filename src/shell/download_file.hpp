// Where a download started by the page is written: first into a folder of the data folder,
// which this copy holds alone, then, once complete, into the user's Downloads folder under the
// name the page suggested, made free the way browsers do ("name (1).ext") so that no earlier
// file is replaced or lost. A download cut short (a kill) thus never shows in Downloads as if
// it were whole, and what it leaves is removed at the next start.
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

// The folder of the downloads being written, in the data folder.
std::filesystem::path unfinished_downloads_folder(const std::filesystem::path& app_data);

// A new file name in `unfinished` for a download to be written (the file is not made).
std::filesystem::path unfinished_download_file(const std::filesystem::path& unfinished);

// Removes what downloads cut short left: everything in `unfinished`, and in `downloads` the
// temporary files of copies into it that no writer holds any more. Run at start, before any
// download.
void remove_unfinished_downloads(const std::filesystem::path& unfinished, const std::filesystem::path& downloads);

// Moves the complete download `written` into `folder` under a free name for `suggested`, as a
// whole: renamed within one file system, else copied through a temporary file beside the name
// (base/temporary_file.hpp). Gives its path. Throws std::system_error; `written` is gone
// either way.
std::filesystem::path move_download_into(const std::filesystem::path& written, const std::filesystem::path& folder,
                                         std::string_view suggested);

}  // namespace quartela::shell
