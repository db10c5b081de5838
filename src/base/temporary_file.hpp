// A file written beside its target under a hidden temporary name, then renamed over it, so
// that a crash or a full disk never leaves the target half-written. The name is "." + the
// target's name + "." + 12 lower-case hexadecimal digits + ".tmp" (never ".json"). The writer
// holds an exclusive flock on the file from its creation to its rename: a write cut short
// (a kill) leaves the file unlocked, and only such a file is removed by the clean-up, which
// runs at start in folders that other programs or other copies of this one may share.
#pragma once

#include <filesystem>
#include <string_view>

namespace quartela::base {

class TemporaryFile {
public:
    // Creates the empty temporary file beside `target`, locked. Throws OsError.
    explicit TemporaryFile(const std::filesystem::path& target);
    // Removes the file unless it was renamed over its target.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Open for writing; the lock goes with it.
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // Flushes the content to disk and renames the file over the target (creating or replacing
    // it). Throws OsError; the target is then as it was and the file is removed.
    void rename_over_target();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
};

// True when `name` has the temporary form for a target whose name is longer than
// `target_ending` and ends in it (ASCII letters compared case-insensitively).
bool is_temporary_file_name(std::string_view name, std::string_view target_ending);

// Removes from `folder` the temporary files for targets ending in `target_ending` that no
// writer holds any more. Everything else stays: other names, folders, links, a temporary file
// still being written. A folder that is missing or cannot be read is left as it is.
void remove_abandoned_temporary_files(const std::filesystem::path& folder, std::string_view target_ending);

}  // namespace quartela::base
