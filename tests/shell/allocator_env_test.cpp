#include "shell/allocator_env.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using quartela::shell::tunables_with_huge_pages;

TEST(AllocatorEnv, HugePagesAreAddedUnlessAlreadyChosen) {
    struct Case {
        const char* current;
        std::optional<std::string> expected;
    };
    for (const Case& c : {
             Case{nullptr, "glibc.malloc.hugetlb=1"},
             Case{"", "glibc.malloc.hugetlb=1"},
             Case{"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
             Case{"glibc.malloc.hugetlb=1", std::nullopt},
             // The user's own choice stands, wherever it is in the list.
             Case{"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0", std::nullopt},
             Case{"glibc.malloc.hugetlb=2:glibc.malloc.arena_max=2", std::nullopt},
             // Another tunable whose name only contains the text is not a choice.
             Case{"xglibc.malloc.hugetlb=0", "xglibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1"},
         }) {
        EXPECT_EQ(tunables_with_huge_pages(c.current), c.expected) << (c.current ? c.current : "(unset)");
    }
}
