#include "host/replace_file.hpp"

#include "base/os_error.hpp"
#include "base/system_random.hpp"
#include "base/write_all.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quartela::host {

void replace_file_contents(const std::filesystem::path& target, std::string_view content) {
    const std::filesystem::path folder = target.parent_path();
    const std::filesystem::path temporary =
        folder / ("." + target.filename().string() + "." + base::random_hex(6) + ".tmp");

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) base::throw_last_os_error();
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw base::OsError(error);
    };

    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(fd, existing.st_mode & 07777) != 0) fail(errno);
    }
    if (auto error = base::write_all(fd, content)) fail(error.value());
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw base::OsError(error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw base::OsError(error);
    }
    // Make the rename itself durable; the content is already safe, so a failure here is moot.
    int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
}

}  // namespace quartela::host
