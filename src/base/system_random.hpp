// Random bytes from the operating system, for codes, tokens and temporary names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quartela::base {

// Fills `out` with random bytes from the operating system (getrandom).
void system_random_bytes(std::span<std::uint8_t> out);

// `bytes` random bytes written as 2 × `bytes` lower-case hexadecimal digits.
std::string random_hex(std::size_t bytes);

}  // namespace quartela::base
