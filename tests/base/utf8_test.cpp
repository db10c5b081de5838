/*
 * Checks the UTF-8 helpers against table-driven cases. to_text_lossy and is_valid_utf8 must agree
 * on each byte string. encode_utf8, decode_utf8 and utf8_sequence_length must round-trip code
 * points taken at every encoding-length boundary.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quartela::base;

namespace {

// One input, the text to_text_lossy must return for it and the verdict is_valid_utf8 must give;
// lossy equals bytes exactly in the rows where valid is true.
struct Case {
    std::string bytes;
    std::string lossy;  // to_text_lossy
    bool valid;         // is_valid_utf8
};

TEST(Utf8, ReadsWellFormedSequencesAndReplacesEachMaximalInvalidSubsequenceOnce) {
    // R is the three-byte replacement sequence that to_text_lossy emits; the number of R in each
    // row shows where one R covers a whole truncated prefix and where each byte gets its own.
    const std::string R = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain.json", "plain.json", true},
        {"caf\xC3\xA9", "caf\xC3\xA9", true},
        {"\xE2\x82\xAC", "\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"caf\xE9.json", "caf" + R + ".json", false},
        {"\xE2\x82", R, false},  // truncated sequence: one
        {"\xE2\x82x", R + "x", false},
        {"\xC0\xAF", R + R, false},                // overlong: each byte
        {"\xE0\x80\x80", R + R + R, false},        // overlong three-byte form
        {"\xED\xA0\x80", R + R + R, false},        // surrogate: each byte
        {"\xF4\x90\x80\x80", R + R + R + R, false},  // past U+10FFFF
        {"\x80\x80", R + R, false},
        {"\xF0\x9F\x98", R, false},
    };
    for (const auto& c : cases) {
        // Prints the input's bytes so a failing row can be told apart from the others.
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(to_text_lossy(c.bytes), c.lossy);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    }
}

TEST(Utf8, EncodingDecodingAndSequenceLengthAgree) {
    // Each listed code point sits at the low or high edge of the one-, two-, three- or four-byte
    // form.
    for (char32_t code_point : {U'A', U'\u007F', U'\u0080', U'\u00E9', U'\u07FF', U'\u0800', U'\u20AC', U'\uFFFF',
                                U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
        char bytes[4];
        std::size_t length = encode_utf8(code_point, bytes);
        EXPECT_EQ(utf8_sequence_length(std::string_view(bytes, length)), length);
        EXPECT_EQ(decode_utf8(std::string_view(bytes, length), length), code_point);
    }
    // An empty view, or a lead byte without its continuation bytes, gives length 0.
    EXPECT_EQ(utf8_sequence_length(""), 0u);
    EXPECT_EQ(utf8_sequence_length("\xC3"), 0u);
}

}  // namespace
