#include "json/ascii_json.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>

using quartela::json::append_ascii_json;

namespace {
// Starts the output with one byte and strips it afterwards, so a function that overwrote the
// output instead of appending to it would lose a character and fail.
std::string ascii(std::string_view json) {
    std::string out = "1";
    append_ascii_json(out, json);
    return out.substr(1);
}
}  // namespace

TEST(AsciiJson, NonAsciiCharactersBecomeEscapes) {
    struct Case {
        std::string input;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"a":[1,"x"]})", R"({"a":[1,"x"]})"},
             {"\"\xC3\xA9tat\"", R"("\u00e9tat")"},                        // é
             {"\"l\xE2\x80\x99\xC3\xA9tat \xC2\xB7\"", R"("l\u2019\u00e9tat \u00b7")"},  // ’ and ·
             {"\"\xF0\x9F\x98\x80\"", R"("\ud83d\ude00")"},                 // U+1F600, a surrogate pair
             {"\"\xEF\xBF\xBF\"", R"("\uffff")"},
             {"\"a\xFFz\"", R"("a\ufffdz")"},                               // not a lead byte
             {"\"\xC3\"", R"("\ufffd")"},                                   // cut short before the quote
             {"\"\xC3", R"("\ufffd)"},                                      // cut short at the end
             {"\"\xC0\x80\"", R"("\ufffd\ufffd")"},                         // overlong
             {"\"\xED\xA0\x80\"", R"("\ufffd\ufffd\ufffd")"},               // a lone surrogate
             {"\"\xF4\x90\x80\x80\"", R"("\ufffd\ufffd\ufffd\ufffd")"},     // above U+10FFFF
         }) {
        EXPECT_EQ(ascii(c.input), c.expected) << c.input;
    }
}

TEST(AsciiJson, TheEscapedTextMeansTheSame) {
    // Mixes raw non-ASCII with escapes already present in the text, including an escaped quote, so
    // those must come through without being escaped a second time.
    const std::string json = "{\"note\":\"\xC3\x89tat des lieux \xE2\x80\x99 \xF0\x9F\x8F\xA0\",\"k\\u00e9y\":[\"\\\"\xC3\xA0\"]}";
    const std::string escaped = ascii(json);
    for (char c : escaped) ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
    // Compared as parsed values, so the escaped keys and strings must decode to the original ones.
    EXPECT_EQ(boost::json::parse(escaped), boost::json::parse(json));
}
