#include "json/ascii_json.hpp"

#include <algorithm>
#include <cstdint>

namespace quartela::json {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_escape(std::string& out, unsigned unit) {
    static constexpr char hex[] = "0123456789abcdef";
    char escape[6] = {'\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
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
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    char32_t code_point;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code_point = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        code_point = (code_point << 6) | (next & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return code_point;
}

}  // namespace

void append_ascii_json(std::string& out, std::string_view json) {
    const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    size_t at = 0;
    while (at < json.size()) {
        const auto run_end = std::find_if_not(json.begin() + static_cast<std::ptrdiff_t>(at), json.end(), is_ascii);
        const size_t end = static_cast<size_t>(run_end - json.begin());
        out.append(json, at, end - at);
        at = end;
        if (at < json.size()) append_code_point(out, decode(json, at));
    }
}

}  // namespace quartela::json
