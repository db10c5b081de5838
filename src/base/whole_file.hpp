// Reading a whole file, for the file plugin and the upload-folder commands.
#pragma once

#include <filesystem>
#include <string>

namespace quartela::base {

// The whole content of a file. Throws OsError (a folder fails with "Is a directory").
std::string read_whole_file(const std::filesystem::path& path);

}  // namespace quartela::base
