// Writing every byte of a text to a file descriptor.
#pragma once

#include <string_view>
#include <system_error>

namespace quartela::base {

// Writes all of `bytes` to `fd`, again after short writes and interruptions. Gives the error of
// the write that failed, or an empty error code.
std::error_code write_all(int fd, std::string_view bytes);

}  // namespace quartela::base
