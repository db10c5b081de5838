/*
 * Checks that hex_digit and hex_value agree for all sixteen values, reading either case and
 * writing lowercase, and that append_hex_byte adds two digits per byte after the string's
 * contents.
 */
#include "base/hex.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace quartela::base;

namespace {

TEST(Hex, DigitsReadInEitherCaseAndWrittenInLowerCase) {
    for (unsigned value = 0; value < 16; ++value) {
        const char digit = hex_digit(value);
        EXPECT_EQ(hex_value(digit), static_cast<int>(value)) << digit;
        EXPECT_EQ(hex_value(static_cast<char>(std::toupper(digit))), static_cast<int>(value)) << digit;
        EXPECT_FALSE(std::isupper(static_cast<unsigned char>(digit))) << digit;
        // Adding 16 * 5 = 80 changes only bits above the low four, so the digit must stay the
        // same.
        EXPECT_EQ(hex_digit(value + 16 * 5), digit) << "only the low four bits count";
    }
    for (char c : std::string("gG%/:@` \x80")) EXPECT_EQ(hex_value(c), -1) << static_cast<int>(c);
}

TEST(Hex, BytesAreWrittenAsTwoDigits) {
    std::string out = "x";
    for (unsigned char byte : {0x00, 0x0f, 0xa0, 0xff}) append_hex_byte(out, byte);
    EXPECT_EQ(out, "x000fa0ff");
}

}  // namespace
