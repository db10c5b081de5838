// Hexadecimal digits, read in either case and written in lower case.
#pragma once

#include <string>

namespace quartela::base {

// 0 to 15 for a hexadecimal digit of either case, else -1.
constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The lower-case digit of the low four bits of `value`.
constexpr char hex_digit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

// Appends `byte` as two lower-case digits.
inline void append_hex_byte(std::string& out, unsigned char byte) {
    out.push_back(hex_digit(byte >> 4));
    out.push_back(hex_digit(byte));
}

}  // namespace quartela::base
