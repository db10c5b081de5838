// Errors of operating-system calls. Each is a std::system_error carrying its std::error_code;
// the text the page sees is the system's message, " (os error ", the code in decimal and ")"
// (os_error_text), and an OsError gives that text as what().
#pragma once

#include <string>
#include <system_error>

namespace quartela::base {

std::string os_error_text(int error);
std::string os_error_text(const std::error_code& error);

class OsError : public std::system_error {
public:
    explicit OsError(int error) : std::system_error(error, std::system_category()), text_(os_error_text(error)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Throws OsError for the current errno.
[[noreturn]] void throw_last_os_error();

}  // namespace quartela::base
