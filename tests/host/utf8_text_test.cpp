/*
 * Checks that to_text_lossy passes valid UTF-8 through unchanged and replaces invalid bytes with
 * one replacement sequence each, except that a sequence cut short collapses into a single
 * replacement, as the commented cases mark.
 */
#include "host/utf8_text.hpp"

#include <gtest/gtest.h>

using quartela::host::to_text_lossy;

namespace {

TEST(Utf8Text, ReplacesEachMaximalInvalidSubsequenceOnce) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain.json", "plain.json"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"caf\xE9.json", "caf\xEF\xBF\xBD.json"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                                  // truncated sequence: one
        {"\xE2\x82x", "\xEF\xBF\xBDx"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                      // overlong: each byte
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},      // surrogate: each byte
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // Each output is compared whole, so one replacement too many or too few anywhere fails its
    // case.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(to_text_lossy(bytes), text);
}

}  // namespace
