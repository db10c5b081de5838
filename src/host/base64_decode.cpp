/*
 * Decodes strict base64 through a 256-entry table built at compile time. The input splits into a
 * body of whole groups, which must be plain symbols, and a final group of up to four bytes that
 * may end in padding. The checks run in a fixed order, and the first failure found is the one
 * thrown: a stray lone last byte, body symbols, last-group symbols and padding placement, length,
 * padding count, then nonzero spare bits.
 */
#include "host/base64_decode.hpp"

#include <array>
#include <cstdint>

namespace quartela::host {

namespace {

// Symbols map to 0..63, so 0xFF can never be a symbol's value.
constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Each alphabet character maps to its index.
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kTable = make_table();

[[noreturn]] void invalid_symbol(std::size_t offset, unsigned char byte) {
    // The byte is printed as a decimal number and the offset counts from zero.
    throw Base64Error("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

std::string decode_base64(std::string_view text) {
    const std::size_t length = text.size();
    const std::size_t remainder = length % 4;
    auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };

    // A lone trailing symbol that is not base64 (a line break, say) is reported first.
    if (remainder == 1) {
        // With length 5 and a final '\n', this reports offset 4 before any earlier bad symbol is
        // seen.
        unsigned char last = byte_at(length - 1);
        if (last != kPad && kTable[last] == kInvalid) invalid_symbol(length - 1, last);
    }

    // Every whole group but the last (which may carry padding) is plain symbols.
    std::size_t body = length - remainder;
    // When the length is a multiple of 4, the last four bytes form the final group. For example,
    // length 8 gives body 4, length 6 gives body 4 with a two-byte final group, and length 0
    // leaves both loops empty.
    if (remainder == 0) body = length >= 4 ? length - 4 : 0;
    std::string out;
    out.reserve(length / 4 * 3 + 3);
    for (std::size_t i = 0; i < body; i += 4) {
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint8_t value = kTable[byte_at(i + k)];
            if (value == kInvalid) invalid_symbol(i + k, byte_at(i + k));
            group = (group << 6) | value;
        }
        out.push_back(static_cast<char>(group >> 16));
        out.push_back(static_cast<char>(group >> 8));
        out.push_back(static_cast<char>(group));
    }

    // The last group: symbols, then padding.
    std::uint8_t symbols[4] = {0, 0, 0, 0};
    std::size_t symbol_count = 0, padding = 0, first_padding = 0;
    unsigned char last_symbol = 0;
    for (std::size_t i = body; i < length; ++i) {
        unsigned char b = byte_at(i);
        std::size_t index = i - body;
        if (b == kPad) {
            // "=" in either of the final group's first two positions is rejected, since one byte
            // needs two symbols.
            if (index < 2) invalid_symbol(i, b);
            if (padding == 0) first_padding = i;
            ++padding;
            continue;
        }
        // A symbol after padding is reported at the first "=".
        if (padding > 0) invalid_symbol(first_padding, kPad);
        std::uint8_t value = kTable[b];
        if (value == kInvalid) invalid_symbol(i, b);
        last_symbol = b;
        symbols[symbol_count++] = value;
    }
    // For example, "AAAAB" has body 4 and one final symbol, giving "Invalid input length: 5".
    if (length != 0 && symbol_count < 2) {
        throw Base64Error("Invalid input length: " + std::to_string(body + symbol_count));
    }
    // "QQ==" passes, while "QQ" or "QQ=" fails here.
    if ((padding + symbol_count) % 4 != 0) throw Base64Error("Invalid padding");

    // Two symbols give 1 byte, three give 2 and four give 3; empty input gives 0.
    const std::size_t bytes = symbol_count * 6 / 8;
    // The 24 data bits sit in the top of the word, so output byte k occupies bits 31-8k down to
    // 24-8k.
    std::uint32_t group = (std::uint32_t{symbols[0]} << 26) | (std::uint32_t{symbols[1]} << 20) |
                          (std::uint32_t{symbols[2]} << 14) | (std::uint32_t{symbols[3]} << 8);
    // The bits of the last symbol past the last whole byte must be zero.
    std::uint32_t spare = bytes == 0 ? ~std::uint32_t{0} : ~std::uint32_t{0} >> (bytes * 8);
    if ((group & spare) != 0) {
        throw Base64Error("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                          std::to_string(body + symbol_count - 1) + ".");
    }
    // The char conversion keeps only the low 8 bits of each shifted word.
    for (std::size_t k = 0; k < bytes; ++k) out.push_back(static_cast<char>(group >> (24 - 8 * k)));
    return out;
}

}  // namespace quartela::host
