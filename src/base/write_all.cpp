/*
 * Loops on write until the view is empty, dropping what each call wrote and retrying on EINTR; any
 * other failure returns errno at once.
 */
#include "base/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace quartela::base {

std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return {errno, std::system_category()};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace quartela::base
