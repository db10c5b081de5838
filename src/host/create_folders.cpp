/*
 * Creates the folder with mkdir. Only when that fails with ENOENT does it recurse to make the
 * parent and then try once more. A failure is forgiven when a folder exists at the path
 * afterwards; otherwise the last mkdir error is thrown.
 */
#include "host/create_folders.hpp"

#include "base/os_error.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace quartela::host {

namespace {

bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void create_folders(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    if (::mkdir(folder.c_str(), 0777) == 0) return;
    int error = errno;
    if (error == ENOENT && folder.has_relative_path() && folder.parent_path() != folder) {
        create_folders(folder.parent_path());
        if (::mkdir(folder.c_str(), 0777) == 0) return;
        error = errno;
    }
    if (is_folder(folder)) return;  // already there, or made meanwhile by someone else
    throw base::OsError(error);
}

}  // namespace quartela::host
