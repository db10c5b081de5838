/*
 * Reads a file to its end with open, fstat and read. A regular file's reported size sets the first
 * buffer size, and the buffer doubles whenever it fills, so a file whose size is unknown or
 * changes is still read whole. Errors from open or read become OsError.
 */
#include "base/whole_file.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quartela::base {

std::string read_whole_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw_last_os_error();
    struct stat info {};
    std::string content;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        content.resize(static_cast<std::size_t>(info.st_size));
    }
    std::size_t filled = 0;
    for (;;) {
        // A full buffer grows to at least 4096 bytes. A regular file read at its exact size still
        // needs one more read, which returns 0, to see its end.
        if (filled == content.size()) content.resize(std::max<std::size_t>(4096, content.size() * 2));
        ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            throw OsError(error);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // Drops the unused tail left by the last doubling.
    content.resize(filled);
    return content;
}

}  // namespace quartela::base
