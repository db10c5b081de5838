/*
 * Validates a content-type value with a small scanner: helpers advance a shared position over
 * tokens, blanks and quoted strings, and is_json_media_type checks type "/" subtype followed by
 * well-formed parameters. Only then does it compare the type and subtype to the JSON ones, without
 * regard to case.
 */
#include "host/sync/media_type.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace quartela::host::sync {

namespace {

bool is_token_char(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Rejects control characters and any byte outside printable ASCII before parsing starts.
bool is_visible_or_tab(char c) { return c == '\t' || (c >= ' ' && c <= '~'); }

// Reads a token at `pos`; returns it (empty when none).
std::string_view take_token(std::string_view text, size_t& pos) {
    size_t start = pos;
    while (pos < text.size() && is_token_char(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

void skip_blanks(std::string_view text, size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

// Steps past a quoted string that starts at `pos`. A backslash skips the byte after it, so \" does
// not close the string. Returns false when the opening quote is missing or no closing quote
// follows.
bool take_quoted_string(std::string_view text, size_t& pos) {
    if (pos >= text.size() || text[pos] != '"') return false;
    ++pos;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"') return true;
        if (c == '\\') {
            if (pos >= text.size()) return false;
            ++pos;
        }
    }
    return false;
}

// "; name=value" parameters up to the end of the text.
bool parameters_are_well_formed(std::string_view text, size_t pos) {
    // Blanks may precede each ";" and may trail the last parameter, but none may surround "=". An
    // empty or trailing ";", as in "application/json;", makes the whole value fail.
    skip_blanks(text, pos);
    while (pos < text.size()) {
        if (text[pos] != ';') return false;
        ++pos;
        skip_blanks(text, pos);
        if (take_token(text, pos).empty()) return false;
        if (pos >= text.size() || text[pos] != '=') return false;
        ++pos;
        if (pos < text.size() && text[pos] == '"') {
            if (!take_quoted_string(text, pos)) return false;
        } else if (take_token(text, pos).empty()) {
            return false;
        }
        skip_blanks(text, pos);
    }
    return true;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equals_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

bool is_json_media_type(std::string_view value) {
    if (!std::all_of(value.begin(), value.end(), is_visible_or_tab)) return false;
    size_t pos = 0;
    skip_blanks(value, pos);
    std::string_view type = take_token(value, pos);
    // No blank may come between the type and "/": "application /json" fails here because the token
    // stops at the blank.
    if (type.empty() || pos >= value.size() || value[pos] != '/') return false;
    ++pos;
    std::string_view subtype = take_token(value, pos);
    if (subtype.empty() || !parameters_are_well_formed(value, pos)) return false;
    // For example "Application/vnd.api+JSON; charset=utf-8" is accepted, while "text/json" is not.
    return equals_ignoring_case(type, "application") &&
           (equals_ignoring_case(subtype, "json") || ends_with_ignoring_case(subtype, "+json"));
}

}  // namespace quartela::host::sync
