/*
 * Turns arbitrary bytes into valid UTF-8: ASCII and well-formed sequences are copied, and each
 * invalid byte or broken sequence becomes one U+FFFD.
 */
#include "host/utf8_text.hpp"

namespace quartela::host {

std::string to_text_lossy(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    // Gives 0 past the end, so a read beyond the input fails every range check.
    auto at = [&](std::size_t k) -> unsigned {
        return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
    };
    while (i < bytes.size()) {
        unsigned b0 = at(i);
        if (b0 < 0x80) {
            text.push_back(static_cast<char>(b0));
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte.
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xBF;
        // C0, C1 and F5 to FF, as well as a stray continuation byte, keep length 0 and each become
        // one replacement.
        if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
        else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            // Narrowing the second byte's range excludes overlong forms after E0 and F0,
            // surrogates after ED, and code points above U+10FFFF after F4.
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        }
        // Take as many bytes as still form a valid prefix; one U+FFFD replaces a broken one.
        std::size_t valid = length == 0 ? 0 : 1;
        if (valid == 1) {
            unsigned b1 = at(i + 1);
            if (i + 1 < bytes.size() && b1 >= low && b1 <= high) {
                valid = 2;
                while (valid < length && i + valid < bytes.size() && at(i + valid) >= 0x80 &&
                       at(i + valid) <= 0xBF) {
                    ++valid;
                }
            }
        }
        if (length != 0 && valid == length) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            text.append(kReplacement);
            // For E2 82 41: length 3, 82 is valid, 41 is not a continuation byte, so valid is 2;
            // one U+FFFD covers both bytes, and then "A" is copied.
            i += valid == 0 ? 1 : valid;
        }
    }
    return text;
}

}  // namespace quartela::host
