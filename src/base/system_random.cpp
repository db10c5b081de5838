/*
 * Draws operating-system random bytes with getrandom and formats them as lower-case hexadecimal.
 */
#include "base/system_random.hpp"

#include "base/hex.hpp"

#include <sys/random.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace quartela::base {

void system_random_bytes(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            // An interrupted call is retried from the same offset; any other error throws with the
            // errno it set.
            if (errno == EINTR) continue;
            // getrandom only fails this way on a kernel without it; there is no fallback.
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
}

std::string random_hex(std::size_t bytes) {
    std::vector<std::uint8_t> random(bytes);
    system_random_bytes(random);
    std::string text;
    text.reserve(2 * bytes);
    // Each byte gives two digits, high nibble first: 0xA5 becomes "a5", so random_hex(6) yields 12
    // characters.
    for (auto byte : random) append_hex_byte(text, byte);
    return text;
}

}  // namespace quartela::base
