#include "json/ascii_json.hpp"

#include "base/hex.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quartela::json {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_escape(std::string& out, unsigned unit) {
    char escape[6] = {'\\', 'u', base::hex_digit(unit >> 12), base::hex_digit(unit >> 8), base::hex_digit(unit >> 4),
                      base::hex_digit(unit)};
    out.append(escape, sizeof escape);
}

void append_code_point(std::string& out, char32_t code_point) {
    if (code_point < 0x10000) {
        append_escape(out, code_point);
        return;
    }
    code_point -= 0x10000;
    append_escape(out, 0xD800 + (code_point >> 10));
    append_escape(out, 0xDC00 + (code_point & 0x3FF));
}

// Decodes the sequence at `at` (its first byte is above 0x7F); returns the code point and moves
// `at` past it, or returns the replacement character and moves one byte on.
char32_t decode(std::string_view text, size_t& at) {
    const std::string_view rest = text.substr(at);
    const std::size_t length = base::utf8_sequence_length(rest);
    if (length == 0) {
        ++at;
        return kReplacement;
    }
    at += length;
    return base::decode_utf8(rest, length);
}

}  // namespace

size_t find_non_ascii(std::string_view text, size_t from) {
    // Eight bytes at a time: replies are mostly long ASCII runs (base64 photos).
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    size_t at = from;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (word & kHighBits) break;
    }
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) >= 0x80) return at;
    }
    return std::string_view::npos;
}

void append_ascii_json(std::string& out, std::string_view json) {
    size_t at = 0;
    while (at < json.size()) {
        const size_t end = std::min(find_non_ascii(json, at), json.size());
        out.append(json, at, end - at);
        at = end;
        if (at < json.size()) append_code_point(out, decode(json, at));
    }
}

}  // namespace quartela::json
