// Bytes read as text: UTF-8 sequences and hexadecimal digits, for every reader of the shell and
// the host (JSON, query strings, file names, the file plugin's text files).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quartela::base {

// Length of the well-formed UTF-8 sequence at the start of `bytes` (1 for ASCII), or 0 when
// none starts there: overlong forms, UTF-16 surrogates and code points past U+10FFFF included.
std::size_t utf8_sequence_length(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Every maximal invalid subsequence becomes one U+FFFD.
std::string to_text_lossy(std::string_view bytes);

// Writes the UTF-8 form of `code_point` (at most U+10FFFF) to `out`; returns its length.
std::size_t encode_utf8(char32_t code_point, char out[4]);

// 0 to 15 for a hexadecimal digit of either case, else -1.
constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace quartela::base
