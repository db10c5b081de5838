/*
 * Checks PageReloadRule, which answers after each end of the page whether to reload it. A third
 * end is refused when it falls within a minute of the first of the latest three. The clock is
 * passed in as a lambda, so the test moves time by hand.
 */
#include "shell/page_reload_rule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quartela::shell;
using namespace std::chrono_literals;

TEST(PageReloadRule, ThePageIsGivenUpAtTheThirdEndWithinAMinute) {
    struct Case {
        std::string name;
        std::vector<std::chrono::milliseconds> gaps;  // before each end, the first from the start
        std::vector<bool> reloads;
    };
    for (const Case& c : std::vector<Case>{
             {"one end", {0ms}, {true}},
             {"two ends at once", {0ms, 0ms}, {true, true}},
             {"three ends at once", {0ms, 0ms, 0ms}, {true, true, false}},
             {"three ends a minute apart, first to last", {0ms, 30s, 30s}, {true, true, false}},
             {"three ends just over a minute apart", {0ms, 30s, 30001ms}, {true, true, true}},
             {"ends spread out, then three close ones", {0ms, 61s, 61s, 1s, 1s}, {true, true, true, true, false}},
             {"only the latest three count", {0ms, 59s, 2s, 59s}, {true, true, true, true}},
         }) {
        PageReloadRule::Time now{};
        PageReloadRule rule([&now] { return now; });
        std::vector<bool> reloads;
        for (auto gap : c.gaps) {
            now += gap;
            reloads.push_back(rule.reload_after_end());
        }
        EXPECT_EQ(reloads, c.reloads) << c.name;
    }
}
