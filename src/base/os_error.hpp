// Errors of operating-system calls, with the text the page sees:
// the system's message, " (os error ", the code in decimal and ")".
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace quartela::base {

std::string os_error_text(int error);
std::string os_error_text(const std::error_code& error);

class OsError : public std::runtime_error {
public:
    explicit OsError(int error) : std::runtime_error(os_error_text(error)), error_(error) {}
    int code() const { return error_; }

private:
    int error_;
};

// Throws OsError for the current errno.
[[noreturn]] void throw_last_os_error();

}  // namespace quartela::base
