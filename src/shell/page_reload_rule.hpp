// Whether the window loads its page again once the page's web process has ended: yes, unless
// that process has ended three times within a minute, where loading again would only loop.
// The clock is given, so that tests step it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

namespace quartela::shell {

inline constexpr std::size_t kEndsThatStopReloads = 3;
inline constexpr std::chrono::minutes kEndsSpan{1};

class PageReloadRule {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Clock = std::function<Time()>;

    explicit PageReloadRule(Clock now = std::chrono::steady_clock::now) : now_(std::move(now)) {}

    // Counts an end of the page's process at the clock's present time; true when the page is
    // loaded again.
    bool reload_after_end();

private:
    Clock now_;
    std::deque<Time> ends_;  // the latest ends, at most kEndsThatStopReloads
};

}  // namespace quartela::shell
