/*
 * Reads one strict JSON text into boost::json values and writes values back as compact JSON.
 * StrictJsonParser keeps the text and a single byte cursor. parse_value picks a reader by the
 * first byte, and the array and object readers call parse_value again one level deeper, so every
 * reader moves that one cursor. Every error goes through fail or fail_at, which turn a byte offset
 * into a line and column inside ParseError. The writers recurse through write_value, whose
 * template flag decides whether object members are sorted, and they share find_special and the
 * short escape table with the reader.
 */
#include "json/json_io.hpp"

#include "base/hex.hpp"
#include "base/utf8.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quartela::json {

namespace {

bool is_json_whitespace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The escapes of one letter after a backslash, and the bytes they stand for ("\/" is read but
// never written).
struct ShortEscape {
    char letter;
    char byte;
};
// Looked up by letter when reading and by byte when writing, so both directions use the same
// pairs: letter 'n' maps to byte 0x0A and byte 0x0A back to 'n'.
constexpr ShortEscape kShortEscapes[] = {{'"', '"'}, {'\\', '\\'}, {'b', '\b'}, {'f', '\f'},
                                         {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};

// The escape whose `field` (letter or byte) is `c`, if any.
const ShortEscape* find_short_escape(char ShortEscape::*field, char c) {
    // A linear search through a pointer to member: &ShortEscape::byte with '\t' returns the {'t',
    // '\t'} entry. nullptr means the caller must handle the byte itself.
    for (const auto& escape : kShortEscapes) {
        if (escape.*field == c) return &escape;
    }
    return nullptr;
}

// The first byte from `p` that is '"', '\\' or a control character, or also any byte above
// 0x7F when `kStopAtNonAscii`: what the string reader must look at (non-ASCII bytes start
// multi-byte UTF-8 sequences), or what the writer must escape. Strings are mostly long plain
// ASCII runs (base64 photos), so this is scanned 16 bytes at a time.
template <bool kStopAtNonAscii>
const char* find_special(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i last_control = _mm_set1_epi8(0x1F);
    const __m128i zero = _mm_setzero_si128();
    // Each pass tests 16 bytes. A tail shorter than 16 bytes goes to the byte loop below, which
    // also does the whole scan when SSE2 is absent.
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed compare: control characters and every byte >= 0x80 are "less than" 0x20.
        // Unsigned saturating subtraction is zero exactly for bytes <= 0x1F.
        __m128i others = kStopAtNonAscii ? _mm_cmplt_epi8(bytes, space)
                                         : _mm_cmpeq_epi8(_mm_subs_epu8(bytes, last_control), zero);
        __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                    others);
        int mask = _mm_movemask_epi8(hits);
        // movemask sets bit i for a hit at byte i, so the lowest set bit is the first hit: mask
        // 0b0100 gives p + 2.
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // The same tests as the vector path, one byte at a time. end is returned when no byte
        // needs attention.
        if (c == '"' || c == '\\' || c < 0x20 || (kStopAtNonAscii && c >= 0x80)) return p;
    }
    return end;
}

void append_utf8(unsigned code_point, boost::json::string& out) {
    char bytes[4];
    // encode_utf8's result is used as the byte count, so only the bytes it wrote are appended.
    out.append(std::string_view(bytes, base::encode_utf8(code_point, bytes)));
}

// A recursive estimate that errs high: 5 fits "false", 24 covers any written number, and a string
// counts only its two quotes beyond its own bytes.
std::size_t estimated_size_of(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::null:
        case boost::json::kind::bool_: return 5;
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
        case boost::json::kind::double_: return 24;
        case boost::json::kind::string: return value.get_string().size() + 2;
        case boost::json::kind::array: {
            std::size_t size = 2;
            // Two brackets plus one comma per item, which is one comma more than is written.
            for (const auto& item : value.get_array()) size += estimated_size_of(item) + 1;
            return size;
        }
        case boost::json::kind::object: {
            std::size_t size = 2;
            for (const auto& member : value.get_object()) {
                // The 4 covers the key's two quotes, the colon and a comma. Example: {"a":1} gives
                // 2 + 1 + 4 + 24 = 31.
                size += member.key().size() + 4 + estimated_size_of(member.value());
            }
            return size;
        }
    }
    return 0;
}

}  // namespace

// ---- errors ------------------------------------------------------------------------------

ParseError::ParseError(std::string message, TextPosition position)
    : std::runtime_error(message + " at line " + std::to_string(position.line) + " column " +
                         std::to_string(position.column)),
      message_(std::move(message)), position_(position) {}

TextPosition StrictJsonParser::position_of(std::size_t offset) const {
    // Counts up to and including the byte at `offset`; a line feed there therefore reports
    // the start (column 0) of the next line.
    std::size_t end = std::min(text_.size(), offset + 1);
    std::string_view before = text_.substr(0, end);
    std::size_t last_newline = before.rfind('\n');
    std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    TextPosition position;
    position.line = 1 + static_cast<std::size_t>(
                            std::count(before.begin(), before.begin() + line_start, '\n'));
    position.column = end - line_start;
    return position;
}

// Both fail and fail_at end here. fail reports the cursor, and fail_at reports an explicit offset,
// such as the last hex digit of a bad escape.
void StrictJsonParser::fail_at(std::string_view message, std::size_t offset) const {
    throw ParseError(std::string(message), position_of(offset));
}

// ---- reading -----------------------------------------------------------------------------

void StrictJsonParser::skip_whitespace() {
    while (pos_ < text_.size() && is_json_whitespace(text_[pos_])) ++pos_;
}

// parse_strict calls this after parse_value. A caller walking the top level itself must call it
// too, or text after the value goes unnoticed.
void StrictJsonParser::finish() {
    skip_whitespace();
    if (!at_end()) fail("trailing characters");
}

// depth counts the containers already open. The readers below pass it on unchanged to their items,
// because they received it already raised by one.
boost::json::value StrictJsonParser::parse_value(int depth) {
    skip_whitespace();
    // peek gives -1 at the end, so an empty or all-whitespace text fails here. fail never returns,
    // so no case falls through into the next.
    switch (peek()) {
        case -1:
            fail("EOF while parsing a value");
        case 'n':
            parse_literal("null");
            return nullptr;
        case 't':
            parse_literal("true");
            return true;
        case 'f':
            parse_literal("false");
            return false;
        case '"': {
            boost::json::value value(boost::json::string_kind);
            parse_string_into(value.get_string());
            return value;
        }
        case '[':
            // A container opened at depth 127 is refused. The outermost one opens at depth 0, so
            // at most 127 containers can nest.
            if (depth >= MAX_JSON_NESTING) fail("recursion limit exceeded");
            return parse_array(depth + 1);
        case '{':
            if (depth >= MAX_JSON_NESTING) fail("recursion limit exceeded");
            return parse_object(depth + 1);
        default:
            if (peek() == '-' || is_digit(peek())) return parse_number();
            fail("expected value");
    }
}

// Only the remaining letters are compared. Letters after the word, as in "nullx", are left for the
// caller, where finish or at_closing rejects them.
void StrictJsonParser::parse_literal(std::string_view word) {
    ++pos_;  // the first letter, already seen
    for (char expected : word.substr(1)) {
        if (at_end()) fail("EOF while parsing a value");
        if (text_[pos_] != expected) fail("expected ident");
        ++pos_;
    }
}

boost::json::value StrictJsonParser::parse_array(int depth) {
    boost::json::value result(boost::json::array_kind);
    auto& items = result.get_array();
    // The do-while needs at least one item, so an empty list returns before it. at_closing then
    // takes each comma or the final bracket.
    if (at_empty_end(']', "EOF while parsing a list")) return result;
    do {
        items.push_back(parse_value(depth));
    } while (!at_closing(']', "EOF while parsing a list", "expected `,` or `]`"));
    return result;
}

boost::json::value StrictJsonParser::parse_object(int depth) {
    boost::json::value result(boost::json::object_kind);
    auto& members = result.get_object();
    if (at_empty_end('}', "EOF while parsing an object")) return result;
    // One key buffer is cleared and refilled for every member, so its storage is reused from
    // member to member.
    boost::json::string key;
    for (;;) {
        // at_empty_end and at_closing have already skipped the whitespace, so only the end and the
        // quote are checked here.
        if (at_end()) fail("EOF while parsing a value");
        if (peek() != '"') fail("key must be a string");
        key.clear();
        parse_string_into(key);
        skip_whitespace();
        if (at_end()) fail("EOF while parsing an object");
        if (peek() != ':') fail("expected `:`");
        ++pos_;
        // A repeated key keeps its last value.
        members.insert_or_assign(key, parse_value(depth));
        if (at_closing('}', "EOF while parsing an object", "expected `,` or `}`")) return result;
    }
}

bool StrictJsonParser::at_empty_end(char closing, std::string_view eof_message) {
    ++pos_;  // the opening bracket
    skip_whitespace();
    if (at_end()) fail(eof_message);
    if (peek() != closing) return false;
    ++pos_;
    return true;
}

bool StrictJsonParser::at_closing(char closing, std::string_view eof_message, std::string_view other_message) {
    skip_whitespace();
    switch (peek()) {
        case -1:
            fail(eof_message);
        case ',':
            ++pos_;
            skip_whitespace();
            // A comma followed by the closing bracket, as in [1,] or {"a":1,}, is refused here.
            // Anything else after the comma is checked by the next item or key.
            if (peek() == closing) fail("trailing comma");
            return false;
        default:
            if (peek() != closing) fail(other_message);
            ++pos_;
            return true;
    }
}

// The cursor must already be on the quote; unlike parse_value, this skips no whitespace first.
boost::json::string StrictJsonParser::parse_string() {
    if (peek() != '"') fail("expected `\"`");
    boost::json::string out;
    parse_string_into(out);
    return out;
}

// Plain bytes are not copied one at a time. run_start marks where the current run begins, and the
// run is appended only when a quote or backslash ends it. A valid multi-byte UTF-8 sequence is
// therefore only checked and stays inside the run.
void StrictJsonParser::parse_string_into(boost::json::string& out) {
    ++pos_;  // opening quote
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    std::size_t run_start = pos_;
    for (;;) {
        pos_ = static_cast<std::size_t>(find_special<true>(begin + pos_, end) - begin);
        // An unclosed string reports the end offset, which position_of maps to the text's last
        // byte.
        if (pos_ == text_.size()) fail_at("EOF while parsing a string", pos_);
        auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            out.append(text_.substr(run_start, pos_ - run_start));
            ++pos_;
            return;
        }
        if (c == '\\') {
            out.append(text_.substr(run_start, pos_ - run_start));
            ++pos_;
            parse_escape(out);
            // parse_escape has already appended the escape's bytes, so a new run starts after it.
            run_start = pos_;
        } else if (c < 0x20) {
            fail("control character (\\u0000-\\u001F) found while parsing a string");
        } else {
            // A length of 0 means the bytes here do not form a valid UTF-8 sequence.
            std::size_t length = base::utf8_sequence_length(text_.substr(pos_));
            if (length == 0) fail("invalid unicode code point");
            pos_ += length;
        }
    }
}

void StrictJsonParser::parse_escape(boost::json::string& out) {
    if (at_end()) fail("EOF while parsing a string");
    char c = text_[pos_++];
    // '/' is not in the short escape table, which keeps the writer from ever producing \/, so it
    // is handled here.
    if (c == '/') {
        out.push_back('/');
        return;
    }
    if (const ShortEscape* escape = find_short_escape(&ShortEscape::letter, c)) {
        out.push_back(escape->byte);
        return;
    }
    if (c != 'u') fail_at("invalid escape", pos_ - 1);
    unsigned unit = parse_hex4();
    // A trailing surrogate on its own is refused, and the error points at its last hex digit.
    if (unit >= 0xDC00 && unit <= 0xDFFF) fail_at("lone leading surrogate in hex escape", pos_ - 1);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // A leading surrogate must be followed at once by an escaped trailing one.
        for (char expected : {'\\', 'u'}) {
            if (at_end()) fail("EOF while parsing a string");
            if (text_[pos_] != expected) fail("unexpected end of hex escape");
            ++pos_;
        }
        unsigned trailing = parse_hex4();
        if (trailing < 0xDC00 || trailing > 0xDFFF) {
            fail_at("lone leading surrogate in hex escape", pos_ - 1);
        }
        unit = 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00);
    }
    append_utf8(unit, out);
}

unsigned StrictJsonParser::parse_hex4() {
    // With fewer than four bytes left, the cursor moves to the end, so the error is reported at
    // the text's last byte.
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        fail("EOF while parsing a string");
    }
    unsigned value = 0;
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        int digit = base::hex_value(text_[pos_ + i]);
        if (digit < 0) valid = false;
        value = value * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
    }
    pos_ += 4;
    if (!valid) fail_at("invalid escape", pos_ - 1);
    return value;
}

// Follows the JSON number grammar: an optional minus, then a lone 0 or digits not starting with 0,
// then an optional fraction and an optional exponent, each needing at least one digit. "01", "-",
// "1." and "1e" all fail.
boost::json::value StrictJsonParser::parse_number() {
    const std::size_t start = pos_;
    const bool negative = peek() == '-';
    if (negative) ++pos_;
    if (at_end()) fail("EOF while parsing a value");
    if (peek() == '0') {
        ++pos_;
        if (is_digit(peek())) fail("invalid number");
    } else if (is_digit(peek())) {
        while (is_digit(peek())) ++pos_;
    } else {
        fail("invalid number");
    }
    // integer_end marks where the integer digits stop, so the integer path below reads them
    // without the sign or any fraction.
    const std::size_t integer_end = pos_;
    bool is_float = false;
    if (peek() == '.') {
        ++pos_;
        if (at_end()) fail("EOF while parsing a value");
        if (!is_digit(peek())) fail("invalid number");
        while (is_digit(peek())) ++pos_;
        is_float = true;
    }
    if (peek() == 'e' || peek() == 'E') {
        ++pos_;
        if (peek() == '+' || peek() == '-') ++pos_;
        if (at_end()) fail("EOF while parsing a value");
        if (!is_digit(peek())) fail("invalid number");
        while (is_digit(peek())) ++pos_;
        is_float = true;
    }

    if (!is_float) {
        std::uint64_t magnitude = 0;
        const char* digits = text_.data() + start + (negative ? 1 : 0);
        auto [end, ec] = std::from_chars(digits, text_.data() + integer_end, magnitude);
        if (ec == std::errc()) {
            if (!negative) {
                if (magnitude <= static_cast<std::uint64_t>(INT64_MAX)) {
                    return static_cast<std::int64_t>(magnitude);
                }
                // Positive values above INT64_MAX, up to 2^64 - 1, stay exact as uint64.
                return magnitude;
            }
            if (magnitude == 0) return -0.0;  // "-0" has no integer form
            // A magnitude of up to 2^63 fits: for "-9223372036854775808", 0 - 2^63 wraps to 2^63
            // in unsigned arithmetic and gives INT64_MIN. One more, as in -9223372036854775809,
            // falls through to the double path.
            if (magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
                return static_cast<std::int64_t>(0 - magnitude);
            }
        }
        // Too large for 64 bits: read as a floating-point number, like any other.
    }

    // Reached for fractions, exponents and integers beyond 64 bits. from_chars reads the whole
    // token, sign included, so 18446744073709551616 becomes the double 1.8446744073709552e19.
    double number = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    auto [end, ec] = std::from_chars(first, last, number);
    if (ec == std::errc::result_out_of_range) {
        // Either too large (an error) or too small (rounds to zero); strtod tells which.
        std::string copy(first, last);
        number = std::strtod(copy.c_str(), nullptr);
    }
    // Only overflow leaves a non-finite value here, as with 1e400. It is reported at the number's
    // last byte.
    if (!std::isfinite(number)) fail_at("number out of range", pos_ - 1);
    return number;
}

// parse_value leaves the whitespace after the value, and finish consumes it.
boost::json::value parse_strict(std::string_view text) {
    StrictJsonParser parser(text);
    boost::json::value value = parser.parse_value();
    parser.finish();
    return value;
}

std::optional<boost::json::value> try_parse_strict(std::string_view text) {
    try {
        // Only ParseError becomes nullopt; any other exception still propagates.
        return parse_strict(text);
    } catch (const ParseError&) {
        return std::nullopt;
    }
}

// ---- writing -----------------------------------------------------------------------------

void write_string(std::string_view text, std::string& out) {
    // Bytes above 0x7F pass through unchanged, because find_special<false> does not stop at them.
    // Only the quote, the backslash and control bytes are escaped.
    out.push_back('"');
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        const char* special = find_special<false>(p, end);
        out.append(p, special);
        if (special == end) break;
        auto c = static_cast<unsigned char>(*special);
        if (const ShortEscape* escape = find_short_escape(&ShortEscape::byte, *special)) {
            const char two[] = {'\\', escape->letter};
            out.append(two, sizeof two);
        } else {
            const char six[] = {'\\', 'u', '0', '0', base::hex_digit(c >> 4), base::hex_digit(c)};
            out.append(six, sizeof six);
        }
        // Scanning resumes after the one escaped byte. An empty text is written as just two
        // quotes.
        p = special + 1;
    }
    out.push_back('"');
}

void write_number(const boost::json::value& number, std::string& out) {
    // 32 bytes hold any int64, any uint64 or the shortest round-trip text of a double.
    char buffer[32];
    std::to_chars_result written{};
    switch (number.kind()) {
        case boost::json::kind::int64:
            written = std::to_chars(buffer, buffer + sizeof buffer, number.get_int64());
            break;
        case boost::json::kind::uint64:
            written = std::to_chars(buffer, buffer + sizeof buffer, number.get_uint64());
            break;
        case boost::json::kind::double_: {
            double value = number.get_double();
            if (!std::isfinite(value)) {
                out.append("null");
                return;
            }
            // to_chars without a format gives the shortest text that reads back as the same
            // double. 5.0 comes out as "5" and gets ".0" added below, while 1e300 comes out as
            // "1e+300" and is kept as it is.
            written = std::to_chars(buffer, buffer + sizeof buffer, value);
            std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
            out.append(text);
            // Keep it a floating-point number when it is read back.
            if (text.find_first_of(".e") == std::string_view::npos) out.append(".0");
            return;
        }
        // Kinds that are not numbers are written as null.
        default:
            out.append("null");
            return;
    }
    out.append(buffer, written.ptr);
}

namespace {

// Sorted changes only the order in which object members are written.
template <bool Sorted>
void write_value(const boost::json::value& value, std::string& out) {
    switch (value.kind()) {
        case boost::json::kind::null:
            out.append("null");
            return;
        case boost::json::kind::bool_:
            out.append(value.get_bool() ? "true" : "false");
            return;
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
        case boost::json::kind::double_:
            write_number(value, out);
            return;
        case boost::json::kind::string:
            write_string(value.get_string(), out);
            return;
        case boost::json::kind::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : value.get_array()) {
                if (!first) out.push_back(',');
                first = false;
                write_value<Sorted>(item, out);
            }
            out.push_back(']');
            return;
        }
        case boost::json::kind::object: {
            const auto& members = value.get_object();
            auto write_member = [&out](const boost::json::key_value_pair& member, bool first) {
                if (!first) out.push_back(',');
                write_string(member.key(), out);
                out.push_back(':');
                write_value<Sorted>(member.value(), out);
            };
            auto by_key = [](const boost::json::key_value_pair& a,
                             const boost::json::key_value_pair& b) { return a.key() < b.key(); };
            out.push_back('{');
            // An object that is already sorted is written directly, without the pointer vector.
            // Keys in a boost::json object are distinct, so the sorted order is unique.
            if (!Sorted || std::is_sorted(members.begin(), members.end(), by_key)) {
                bool first = true;
                for (const auto& member : members) {
                    write_member(member, first);
                    first = false;
                }
            } else {
                // Pointers are sorted rather than members, so the object itself is left unchanged.
                std::vector<const boost::json::key_value_pair*> order;
                order.reserve(members.size());
                for (const auto& member : members) order.push_back(&member);
                std::sort(order.begin(), order.end(),
                          [&](const auto* a, const auto* b) { return by_key(*a, *b); });
                bool first = true;
                for (const auto* member : order) {
                    write_member(*member, first);
                    first = false;
                }
            }
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

// Appends to out without clearing it, so a reply can be built around the value.
void write_sorted(const boost::json::value& value, std::string& out) { write_value<true>(value, out); }

std::string write_sorted(const boost::json::value& value) {
    std::string out;
    write_sorted(value, out);
    return out;
}

void write_in_order(const boost::json::value& value, std::string& out) {
    write_value<false>(value, out);
}

std::string write_in_order(const boost::json::value& value) {
    std::string out;
    write_in_order(value, out);
    return out;
}

// Adds about 1.6% for escapes plus a fixed 4096 bytes: an estimate of 6400 gives 6400 + 100 + 4096
// = 10596.
std::size_t estimated_compact_size(const boost::json::value& value) {
    std::size_t size = estimated_size_of(value);
    return size + size / 64 + 4096;
}

}  // namespace quartela::json
