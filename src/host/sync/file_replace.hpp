// Writing a file so that readers never meet a partial one.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quartela::sync {

// A failed file operation; what() is the system's message followed by " (os error N)".
class FileError : public std::runtime_error {
public:
    explicit FileError(int error_number);
    int error_number() const { return error_number_; }

private:
    int error_number_;
};

// Writes `bytes` to `target` so that a reader never sees a partial file: the bytes go to a
// file beside it named like `target` without its ".json" extension (created or truncated),
// are flushed to the disk, and that file is renamed over `target`. Throws FileError.
void write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quartela::sync
