/*
 * Allows a reload unless the latest three process ends fall within one minute.
 */
#include "shell/page_reload_rule.hpp"

namespace quartela::shell {

bool PageReloadRule::reload_after_end() {
    ends_.push_back(now_());
    if (ends_.size() > kEndsThatStopReloads) ends_.pop_front();
    // Ends at 0, 20 and 50 s span 50 s, so no reload; a fourth end at 90 s drops 0 s, giving a
    // span of 70 s, so the page reloads. A span of exactly 60 s also refuses.
    return ends_.size() < kEndsThatStopReloads || ends_.back() - ends_.front() > kEndsSpan;
}

}  // namespace quartela::shell
