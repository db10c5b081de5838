/*
 * Builds the OS error text from the system category's message plus the decimal code, and throws
 * OsError from errno.
 */
#include "base/os_error.hpp"

#include <cerrno>

namespace quartela::base {

std::string os_error_text(int error) {
    return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

std::string os_error_text(const std::error_code& error) { return os_error_text(error.value()); }

void throw_last_os_error() { throw OsError(errno); }

}  // namespace quartela::base
