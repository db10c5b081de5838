/*
 * Tests the strict JSON reader and the writers together. parse_strict accepts only standard JSON
 * nested at most 127 levels, and throws ParseError carrying a message and a line and column;
 * try_parse_strict gives an empty optional instead. write_sorted orders object keys byte-wise at
 * every level, write_in_order keeps insertion order, and write_number prints numbers so that the
 * reader reads the same value back. The last test drives StrictJsonParser's primitives by hand,
 * the way a caller reads a known envelope.
 */
#include "json/json_io.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <gtest/gtest.h>

#include <string>

namespace json = quartela::json;

namespace {

// Gives levels openers followed by as many closers, e.g. nested(2, '[', ']') is "[[]]"; 127 levels
// are accepted and 128 are refused.
std::string nested(int levels, char open, char close) {
    return std::string(static_cast<std::size_t>(levels), open) +
           std::string(static_cast<std::size_t>(levels), close);
}

// The accepted cases show how the reader normalises: whitespace is dropped, \/ is unescaped, a
// duplicate key keeps its last value, -0, exponents and integers too big for 64 bits become
// doubles, 1e-400 underflows to 0.0, and keys sort byte-wise, so "B" and "_" come before "b" and
// the non-ASCII key comes last.
struct Accepted {
    std::string text;
    std::string written;  // write_sorted of the result
};

TEST(JsonRead, AcceptsStrictTextsAndWritesThemSorted) {
    const Accepted cases[] = {
        {"null", "null"},
        {" \t\r\n true \n\r\t ", "true"},
        {"false", "false"},
        {"0", "0"},
        {"-12", "-12"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"1.5", "1.5"},
        {"-0", "-0.0"},
        {"2.0", "2.0"},
        {"1E2", "100.0"},
        {"1e-400", "0.0"},
        {"123456789012345678901234567890", "1.2345678901234568e+29"},
        {R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\b\f\n\r\t")"},
        {R"("\u00e9\u0041\ud83d\ude00")", "\"\xC3\xA9" "A\xF0\x9F\x98\x80\""},
        {"\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", "\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {R"("\u0000\u001f")", R"("\u0000\u001f")"},
        {"[]", "[]"},
        {"{}", "{}"},
        {R"({"b":1,"a":{"d":[{"z":1,"y":2}],"c":null}})", R"({"a":{"c":null,"d":[{"y":2,"z":1}]},"b":1})"},
        {R"({"a":1,"a":2})", R"({"a":2})"},
        {R"({"b":1,"B":2,"_":3,"\u00e9":4,"z":5})", "{\"B\":2,\"_\":3,\"b\":1,\"z\":5,\"\xC3\xA9\":4}"},
        {R"({"ab":1,"a":2,"a.":3})", R"({"a":2,"a.":3,"ab":1})"},
        {nested(127, '[', ']'), nested(127, '[', ']')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Reading and writing are checked in one step, so a wrong value and a wrong format both
        // show up here.
        EXPECT_EQ(json::write_sorted(json::parse_strict(c.text)), c.written);
    }
}

struct Rejected {
    std::string text;
    std::string message;
    std::size_t line;
    std::size_t column;
};

TEST(JsonRead, RejectsWithMessageAndPosition) {
    // The last case shows that objects and lists share one depth count: 127 lists plus an object
    // make 128 levels, refused at the 128th byte.
    const Rejected cases[] = {
        {"", "EOF while parsing a value", 1, 0},
        {"   ", "EOF while parsing a value", 1, 3},
        {"\xEF\xBB\xBF{}", "expected value", 1, 1},
        {"// note\n{}", "expected value", 1, 1},
        {"{} x", "trailing characters", 1, 4},
        {"{}\n\n  }", "trailing characters", 3, 3},
        {"1 x", "trailing characters", 1, 3},
        {"[1,]", "trailing comma", 1, 4},
        {"[1,\n2,\n]", "trailing comma", 3, 1},
        {R"({"a":1,})", "trailing comma", 1, 8},
        {"[1 2]", "expected `,` or `]`", 1, 4},
        {R"({"a":1 "b":2})", "expected `,` or `}`", 1, 8},
        {R"({"a" 1})", "expected `:`", 1, 6},
        {"{1:2}", "key must be a string", 1, 2},
        {"{'a':1}", "key must be a string", 1, 2},
        {"[", "EOF while parsing a list", 1, 1},
        {"[1,2", "EOF while parsing a list", 1, 4},
        {"[1,", "EOF while parsing a value", 1, 3},
        {R"({"a":1)", "EOF while parsing an object", 1, 6},
        {R"({"a")", "EOF while parsing an object", 1, 4},
        {"\"abc", "EOF while parsing a string", 1, 4},
        {"tru", "EOF while parsing a value", 1, 3},
        {"trux", "expected ident", 1, 4},
        {"nulL", "expected ident", 1, 4},
        {"NaN", "expected value", 1, 1},
        {"+1", "expected value", 1, 1},
        {"01", "invalid number", 1, 2},
        {"-", "EOF while parsing a value", 1, 1},
        {"-x", "invalid number", 1, 2},
        {"1.", "EOF while parsing a value", 1, 2},
        {"1.x", "invalid number", 1, 3},
        {"1.5e", "EOF while parsing a value", 1, 4},
        {"1e+x", "invalid number", 1, 4},
        {"1e400", "number out of range", 1, 5},
        {"-1e400", "number out of range", 1, 6},
        {R"("\x")", "invalid escape", 1, 3},
        {R"("\u12G4")", "invalid escape", 1, 7},
        {R"("\u12)", "EOF while parsing a string", 1, 5},
        {R"("\uD800")", "unexpected end of hex escape", 1, 8},
        {R"("\uD800\n")", "unexpected end of hex escape", 1, 9},
        {R"("\uDC00")", "lone leading surrogate in hex escape", 1, 7},
        {R"("\uD800\u0041")", "lone leading surrogate in hex escape", 1, 13},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
        {"[\"a\nb\"]", "control character (\\u0000-\\u001F) found while parsing a string", 2, 0},
        {"\"\xFF\"", "invalid unicode code point", 1, 2},
        {"\"a\xC3\"", "invalid unicode code point", 1, 3},
        {"\"\xC0\xAF\"", "invalid unicode code point", 1, 2},
        {"\"\xED\xA0\x80\"", "invalid unicode code point", 1, 2},
        {"\"\xF4\x90\x80\x80\"", "invalid unicode code point", 1, 2},
        {nested(128, '[', ']'), "recursion limit exceeded", 1, 128},
        {std::string(127, '[') + "{}" + std::string(127, ']'), "recursion limit exceeded", 1, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            json::parse_strict(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const json::ParseError& error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.position().line, c.line);
            EXPECT_EQ(error.position().column, c.column);
            // what() is the message followed by " at line L column C", built from the same
            // position.
            EXPECT_EQ(std::string(error.what()), c.message + " at line " + std::to_string(c.line) +
                                                     " column " + std::to_string(c.column));
        }
    }
    // try_parse_strict reports failure as an empty optional rather than as a ParseError.
    EXPECT_FALSE(json::try_parse_strict("[1,]").has_value());
    EXPECT_TRUE(json::try_parse_strict("[1]").has_value());
}

TEST(JsonRead, LongStringsKeepEveryByteWhateverTheirAlignment) {
    // The string scanner reads 16 bytes at a time: put the special bytes on every offset.
    for (std::size_t at = 0; at < 40; ++at) {
        std::string plain(40, 'x');
        std::string with_accent = plain.substr(0, at) + "\xC3\xA9" + plain.substr(at);
        std::string with_escape = plain.substr(0, at) + "\\n" + plain.substr(at);
        EXPECT_EQ(json::parse_strict("\"" + with_accent + "\"").as_string(), with_accent);
        EXPECT_EQ(json::parse_strict("\"" + with_escape + "\"").as_string(),
                  plain.substr(0, at) + "\n" + plain.substr(at));
        // A control byte must be caught at any offset, not only at the start of a block.
        EXPECT_THROW(json::parse_strict("\"" + plain.substr(0, at) + "\x1F" + plain.substr(at) + "\""),
                     json::ParseError);
        // An unterminated string of every length must still throw.
        EXPECT_THROW(json::parse_strict("\"" + plain.substr(0, at)), json::ParseError);
    }
}

TEST(JsonWrite, EscapesOnlyWhatJsonRequires) {
    std::string text = "quote\" backslash\\ slash/ tab\t nl\n cr\r bs\b ff\f nul";
    // The NUL is pushed separately because a std::string built from a C literal stops at the first
    // NUL byte.
    text.push_back('\0');
    text += " us\x1F del\x7F \xC3\xA9";
    EXPECT_EQ(json::write_sorted(boost::json::value(text)),
              "\"quote\\\" backslash\\\\ slash/ tab\\t nl\\n cr\\r bs\\b ff\\f nul\\u0000 us\\u001f "
              "del\x7F \xC3\xA9\"");
    std::string long_text(100, 'a');
    // A quote deep inside a long string must still be escaped, which is checked by reading the
    // text back to the same string.
    long_text[37] = '"';
    EXPECT_EQ(json::parse_strict(json::write_sorted(boost::json::value(long_text))).as_string(),
              long_text);
}

TEST(JsonWrite, InOrderKeepsInsertionOrderAtEveryLevel) {
    boost::json::object inner;
    inner["z"] = 1;
    inner["a"] = 2;
    boost::json::object outer;
    outer["host"] = "10.0.0.2";
    outer["code"] = inner;
    // Both levels keep insertion order here, while write_sorted below orders both levels.
    EXPECT_EQ(json::write_in_order(outer), R"({"host":"10.0.0.2","code":{"z":1,"a":2}})");
    EXPECT_EQ(json::write_sorted(outer), R"({"code":{"a":2,"z":1},"host":"10.0.0.2"})");
}

TEST(JsonWrite, NumbersAsTheReaderReadsThemBack) {
    // Integers print plainly, the doubles here keep a decimal point or an exponent so that they
    // read back as doubles, and infinity, which JSON cannot hold, prints as null.
    const std::pair<boost::json::value, std::string> cases[] = {
        {boost::json::value(5), "5"},
        {boost::json::value(-3), "-3"},
        {boost::json::value(std::uint64_t{18446744073709551615ull}), "18446744073709551615"},
        {boost::json::value(1.5), "1.5"},
        {boost::json::value(100.0), "100.0"},
        {boost::json::value(0.1), "0.1"},
        {boost::json::value(1e300), "1e+300"},
        {boost::json::value(std::numeric_limits<double>::infinity()), "null"},
    };
    for (const auto& [value, text] : cases) {
        std::string out;
        json::write_number(value, out);
        EXPECT_EQ(out, text);
        // The null case is not read back, since it parses as null rather than as infinity.
        if (text != "null") {
            EXPECT_EQ(json::parse_strict(text), value);
        }
    }
}

TEST(JsonParser, PrimitivesWalkATopLevelByHand) {
    // How a caller reads a known envelope itself: members one by one, the inner value by
    // parse_value at depth 1, then finish().
    json::StrictJsonParser parser(R"( { "code" : "AB12", "data" : {"b":[1],"a":true} } )");
    parser.skip_whitespace();
    ASSERT_EQ(parser.peek(), '{');
    parser.advance();
    parser.skip_whitespace();
    EXPECT_EQ(parser.parse_string(), "code");
    parser.skip_whitespace();
    ASSERT_EQ(parser.peek(), ':');
    parser.advance();
    parser.skip_whitespace();
    EXPECT_EQ(parser.parse_string(), "AB12");
    parser.skip_whitespace();
    ASSERT_EQ(parser.peek(), ',');
    parser.advance();
    parser.skip_whitespace();
    EXPECT_EQ(parser.parse_string(), "data");
    parser.skip_whitespace();
    parser.advance();
    // Depth 1 counts the outer object already opened by hand, so the inner value's nesting is
    // limited as if the whole text were parsed at once.
    auto data = parser.parse_value(1);
    EXPECT_EQ(json::write_sorted(data), R"({"a":true,"b":[1]})");
    parser.skip_whitespace();
    ASSERT_EQ(parser.peek(), '}');
    parser.advance();
    // After the closing brace, finish() leaves the parser at the end, where peek() returns -1.
    parser.finish();
    EXPECT_TRUE(parser.at_end());
    EXPECT_EQ(parser.peek(), -1);

    // 127 lists parsed at depth 1 reach 128 levels, one over the limit.
    const std::string deep_text = nested(127, '[', ']');
    json::StrictJsonParser deep(deep_text);
    EXPECT_THROW(deep.parse_value(1), json::ParseError);  // one level is already open

    json::StrictJsonParser failing("{\n  \"x\": 1\n}");
    try {
        failing.fail_at("missing field `code`", 12);
        ADD_FAILURE();
    } catch (const json::ParseError& error) {
        EXPECT_STREQ(error.what(), "missing field `code` at line 3 column 1");
    }
    json::StrictJsonParser not_string("5");
    // parse_string throws when the next value is not a string.
    EXPECT_THROW(not_string.parse_string(), json::ParseError);
}

}  // namespace
