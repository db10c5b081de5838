/*
 * Checks that raise_descriptor_limit lifts the open-file soft limit up to the hard limit and
 * leaves the hard limit as it was.
 */
#include "shell/descriptor_limit.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

TEST(DescriptorLimit, RaisesTheSoftLimitToTheHardOne) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Lowering the soft limit to 256 is only a visible change when the hard limit is above it.
    if (limit.rlim_max <= 256) GTEST_SKIP() << "hard limit too low to lower the soft one";
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = 256;  // a desktop session's low soft limit
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    quartela::shell::raise_descriptor_limit();
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, hard);
    EXPECT_EQ(limit.rlim_max, hard);
}

}  // namespace
