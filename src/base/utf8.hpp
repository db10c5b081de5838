// Bytes read as text: UTF-8 sequences, for every reader of the shell and the host (JSON, query
// strings, file names, the file plugin's text files).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quartela::base {

// Length of the well-formed UTF-8 sequence at the start of `bytes` (1 for ASCII), or 0 when
// none starts there: overlong forms, UTF-16 surrogates and code points past U+10FFFF included.
std::size_t utf8_sequence_length(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// The code point of the well-formed sequence of `length` bytes at the start of `bytes`
// (`length` as utf8_sequence_length gives it, never 0).
char32_t decode_utf8(std::string_view bytes, std::size_t length);

// Every maximal invalid subsequence becomes one U+FFFD.
std::string to_text_lossy(std::string_view bytes);

// Writes the UTF-8 form of `code_point` (at most U+10FFFF) to `out`; returns its length.
std::size_t encode_utf8(char32_t code_point, char out[4]);

}  // namespace quartela::base
