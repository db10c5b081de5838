/*
 * Writes through a base::TemporaryFile beside the target, copying the mode of an existing regular
 * file first, then renames the temporary over the target.
 */
#include "host/replace_file.hpp"

#include "base/os_error.hpp"
#include "base/temporary_file.hpp"
#include "base/write_all.hpp"

#include <sys/stat.h>

namespace quartela::host {

void replace_file_contents(const std::filesystem::path& target, std::string_view content) {
    base::TemporaryFile temporary(target);
    struct stat existing {};
    // Only a regular file's permission bits are copied. A new target, or a path that is not a
    // regular file, keeps the temporary's own mode.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(temporary.fd(), existing.st_mode & 07777) != 0) base::throw_last_os_error();
    }
    if (auto error = base::write_all(temporary.fd(), content)) throw base::OsError(error.value());
    temporary.rename_over_target();
}

}  // namespace quartela::host
