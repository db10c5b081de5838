// Strict standard base64 (RFC 4648 alphabet, "=" padding required, zero spare bits, nothing
// else allowed), with the decoder's error texts.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quartela::host {

// what(): "Invalid symbol N, offset M.", "Invalid input length: N",
// "Invalid last symbol N, offset M." or "Invalid padding".
class Base64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string decode_base64(std::string_view text);

}  // namespace quartela::host
