/*
 * Checks, decodes and re-encodes UTF-8 by the well-formed byte ranges, rejecting overlong forms,
 * surrogates and values past U+10FFFF. well_formed_prefix reads one sequence's lead and
 * continuation bytes. utf8_sequence_length and is_valid_utf8 accept only complete sequences, with
 * empty input valid, while to_text_lossy replaces each broken prefix with U+FFFD.
 */
#include "base/utf8.hpp"

namespace quartela::base {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned byte) { return byte >= 0x80 && byte <= 0xBF; }

// How many bytes from the start of `bytes` still form a prefix of a well-formed sequence, and
// how long that sequence would be (0: the first byte starts none).
struct Prefix {
    std::size_t valid = 0;
    std::size_t length = 0;
};

Prefix well_formed_prefix(std::string_view bytes) {
    auto at = [&](std::size_t k) -> unsigned {
        return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
    };
    const unsigned b0 = at(0);
    // ASCII bytes are whole one-byte sequences. Leads 0x80 to 0xC1 and 0xF5 to 0xFF fall through
    // to the last branch and start no sequence.
    if (b0 < 0x80) return {1, 1};
    // Length of the sequence and the allowed range of its second byte.
    Prefix prefix;
    unsigned low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        prefix.length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        prefix.length = 3;
        if (b0 == 0xE0) low = 0xA0;  // overlong
        if (b0 == 0xED) high = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        prefix.length = 4;
        if (b0 == 0xF0) low = 0x90;  // overlong
        if (b0 == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return prefix;
    }
    prefix.valid = 1;
    // Example: E0 80 gives valid 1 and length 3, because after E0 the second byte must be at least
    // A0.
    if (bytes.size() < 2 || at(1) < low || at(1) > high) return prefix;
    prefix.valid = 2;
    // Later bytes only need to be continuations. The loop stops at the sequence length or at the
    // end of the input, so a truncated sequence reports fewer valid bytes than its length.
    while (prefix.valid < prefix.length && prefix.valid < bytes.size() && is_continuation(at(prefix.valid))) {
        ++prefix.valid;
    }
    return prefix;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes) {
    if (bytes.empty()) return 0;
    Prefix prefix = well_formed_prefix(bytes);
    return prefix.length != 0 && prefix.valid == prefix.length ? prefix.length : 0;
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t length = utf8_sequence_length(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

char32_t decode_utf8(std::string_view bytes, std::size_t length) {
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // Example: E2 82 AC with length 3 keeps 0x2 from the lead, then appends 0x02 and 0x2C six bits
    // each, giving U+20AC. `length` must be 1 to 4 and `bytes` at least that long, as
    // utf8_sequence_length guarantees.
    char32_t code_point = static_cast<unsigned char>(bytes[0]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return code_point;
}

std::string to_text_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        Prefix prefix = well_formed_prefix(bytes);
        if (prefix.length != 0 && prefix.valid == prefix.length) {
            text.append(bytes.substr(0, prefix.length));
            bytes.remove_prefix(prefix.length);
        } else {
            // One U+FFFD for the broken prefix, or for the one byte that starts none.
            text.append(kReplacement);
            // Example: F0 9F 41 has valid 2 and length 4, so F0 9F become one U+FFFD and the 41 is
            // kept on the next turn.
            bytes.remove_prefix(prefix.valid == 0 ? 1 : prefix.valid);
        }
    }
    return text;
}

std::size_t encode_utf8(char32_t code_point, char out[4]) {
    if (code_point < 0x80) {
        out[0] = static_cast<char>(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code_point >> 6));
        out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code_point >> 12));
        out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code_point >> 18));
    out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 4;
}

}  // namespace quartela::base
