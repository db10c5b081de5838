/*
 * Checks that throw_last_os_error throws a std::system_error for the current errno, whose text is
 * the system message followed by the code, the same text os_error_text gives.
 */
#include "base/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using namespace quartela::base;

namespace {

TEST(OsError, IsASystemErrorWhoseTextNamesTheCode) {
    try {
        errno = ENOENT;
        throw_last_os_error();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::error_code(ENOENT, std::system_category()));
        EXPECT_STREQ(error.what(), "No such file or directory (os error 2)");
        EXPECT_EQ(os_error_text(error.code()), error.what());
    }
}

}  // namespace
