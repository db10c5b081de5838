// The program's one JSON module: a strict reader that builds boost::json values and reports
// errors with their line and column, and compact writers (keys sorted by bytes, or kept in
// insertion order).
//
// Strict means: one UTF-8 JSON text, no byte-order mark, no comments, no trailing commas,
// lists and objects nested at most MAX_JSON_NESTING levels, nothing but spaces, tabs, line
// feeds and carriage returns after the value. A key that appears twice in one object keeps
// its last value.
#pragma once

#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quartela::json {

inline constexpr int MAX_JSON_NESTING = 127;

// A line and a column, both counted from 1 (the column in bytes). An error found at the very
// start of a line or of an empty text reports column 0.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 0;
};

class ParseError : public std::runtime_error {
public:
    ParseError(std::string message, TextPosition position);
    // The message without the position, e.g. "trailing characters".
    const std::string& message() const { return message_; }
    TextPosition position() const { return position_; }

private:
    std::string message_;
    TextPosition position_;
};

// The reader's primitives, public so that a caller can walk a known top level itself and hand
// the inner values to parse_value(). Every failure throws ParseError; what() is the message
// followed by " at line L column C".
class StrictJsonParser {
public:
    // The text is not copied: it must outlive the parser.
    explicit StrictJsonParser(std::string_view text) : text_(text) {}

    std::size_t offset() const { return pos_; }
    bool at_end() const { return pos_ == text_.size(); }
    // The byte under the cursor, or -1 at the end of the text.
    int peek() const { return at_end() ? -1 : static_cast<unsigned char>(text_[pos_]); }
    // Moves past the byte under the cursor (call only when not at the end).
    void advance() { ++pos_; }
    // Moves past spaces, tabs, line feeds and carriage returns.
    void skip_whitespace();

    // The position of the byte at `offset` (for an offset at the end: of the last byte).
    TextPosition position_of(std::size_t offset) const;
    // The position of the byte under the cursor.
    TextPosition position() const { return position_of(pos_); }

    // Fails with `message` at the byte under the cursor.
    [[noreturn]] void fail(std::string_view message) const { fail_at(message, pos_); }
    [[noreturn]] void fail_at(std::string_view message, std::size_t offset) const;

    // Reads one value after optional whitespace; the whitespace after it is left. `depth`
    // is the number of lists and objects already open around the value (0 at the top).
    boost::json::value parse_value(int depth = 0);
    // Reads one string; the cursor must be on its opening quote.
    boost::json::string parse_string();
    // Checks that only whitespace is left ("trailing characters" otherwise).
    void finish();

private:
    void parse_string_into(boost::json::string& out);
    boost::json::value parse_number();
    boost::json::value parse_array(int depth);
    boost::json::value parse_object(int depth);
    // At the opening bracket of a list or an object: moves past it and, when the `closing`
    // bracket follows at once, past that too (true); fails at the end of the text.
    bool at_empty_end(char closing, std::string_view eof_message);
    // After an item of a list or a member of an object: moves past its comma (false) or the
    // `closing` bracket (true); fails at the end of the text or at any other byte.
    bool at_closing(char closing, std::string_view eof_message, std::string_view other_message);
    void parse_literal(std::string_view rest);
    void parse_escape(boost::json::string& out);
    unsigned parse_hex4();

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Parses a whole text strictly; throws ParseError.
boost::json::value parse_strict(std::string_view text);
// Same, but gives nothing when the text does not parse.
std::optional<boost::json::value> try_parse_strict(std::string_view text);

// Compact JSON with the members of every object in ascending byte order of their keys.
std::string write_sorted(const boost::json::value& value);
void write_sorted(const boost::json::value& value, std::string& out);
// Compact JSON keeping each object's members in their stored order.
std::string write_in_order(const boost::json::value& value);
void write_in_order(const boost::json::value& value, std::string& out);

// Pieces of the writers, for replies assembled member by member.
void write_string(std::string_view text, std::string& out);
// A number as the writers write it ("5", "-3", "1.5", "1e+300"; a float without a fraction
// or exponent gets ".0"; a non-finite one is written as null).
void write_number(const boost::json::value& number, std::string& out);

// About how many bytes `value` takes as compact JSON, a little more rather than less (escapes
// in texts are counted by a small margin only): enough to write it without regrowing.
std::size_t estimated_compact_size(const boost::json::value& value);

}  // namespace quartela::json
