#include "base/write_all.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

using namespace quartela::base;

namespace {

TEST(WriteAll, WritesEveryByteThroughShortWrites) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // Far more than a pipe holds, so the writes are short while the reader drains it.
    std::string text(4 << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
    std::string received;
    std::thread reader([&] {
        char buffer[1 << 16];
        ssize_t got;
        while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(got));
    });
    EXPECT_FALSE(write_all(ends[1], text));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(received == text) << received.size() << " bytes of " << text.size();
}

TEST(WriteAll, GivesTheFailedWritesError) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[1]);
    EXPECT_EQ(write_all(ends[1], "x"), std::error_code(EBADF, std::system_category()));
    EXPECT_FALSE(write_all(ends[0] + 1000, ""));  // nothing to write: no call made
    ::close(ends[0]);
}

}  // namespace
