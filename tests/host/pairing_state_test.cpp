/*
 * Tests PairingState and the pairing code generator. PairingState holds the pairing code, the
 * imports folder, the bootstrap document and the transfer flags. begin_transfer,
 * complete_transfer, end_transfer and expire_transfer move it between idle, in progress and
 * completed, and expire_transfer is the only one of them that depends on elapsed time.
 * generate_pairing_code draws bytes through a RandomBytes callable, which the tests replace to
 * check how bytes map to characters.
 */
#include "host/pairing_state.hpp"
#include "json/json_io.hpp"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>

using namespace quartela::host;
namespace json = quartela::json;
using namespace std::chrono_literals;

namespace {

TEST(PairingState, StartsIdleWithTheEmptyDocument) {
    // make_pairing_state returns the shared state, and read() gives a view of its current values.
    auto shared = make_pairing_state("ABCD1234", "/tmp/x/imports");
    auto state = shared->read();
    EXPECT_EQ(state->code, "ABCD1234");
    EXPECT_EQ(state->imports_dir, "/tmp/x/imports");
    EXPECT_FALSE(state->in_progress);
    EXPECT_FALSE(state->completed);
    EXPECT_FALSE(state->transfer_started.has_value());
    // The initial bootstrap document holds empty inspections and properties arrays.
    EXPECT_EQ(json::write_sorted(state->bootstrap_data), R"({"inspections":[],"properties":[]})");
}

TEST(PairingState, TransitionsBetweenIdleInProgressAndCompleted) {
    PairingState state;
    state.code = "OLDCODE1";
    const auto t0 = MonotonicClock::time_point{} + 1000s;

    // begin_transfer records the start time, sets in_progress and clears completed.
    state.begin_transfer(t0);
    EXPECT_TRUE(state.in_progress);
    EXPECT_FALSE(state.completed);
    EXPECT_EQ(state.transfer_started, t0);

    state.begin_transfer(t0 + 100s);  // a second bootstrap restarts the clock
    EXPECT_EQ(state.transfer_started, t0 + 100s);

    // Completion clears the start time and swaps in the new code.
    state.complete_transfer("NEWCODE2");
    EXPECT_FALSE(state.in_progress);
    EXPECT_TRUE(state.completed);
    EXPECT_FALSE(state.transfer_started.has_value());
    EXPECT_EQ(state.code, "NEWCODE2");

    // A completed transfer never times out; the next bootstrap starts a new one.
    EXPECT_FALSE(state.expire_transfer(t0 + 10000s));
    EXPECT_TRUE(state.completed);
    state.begin_transfer(t0 + 200s);
    EXPECT_TRUE(state.in_progress);
    EXPECT_FALSE(state.completed);

    // end_transfer returns the state to idle, clearing both flags and the start time.
    state.end_transfer();
    EXPECT_FALSE(state.in_progress);
    EXPECT_FALSE(state.completed);
    EXPECT_FALSE(state.transfer_started.has_value());

    // An upload without any bootstrap still completes.
    state.complete_transfer("THIRD333");
    EXPECT_TRUE(state.completed);
}

TEST(PairingState, TimesOutOnlyStrictlyAfter180Seconds) {
    const auto t0 = MonotonicClock::time_point{} + 5000s;
    // Each row pairs the time elapsed since begin_transfer with whether expire_transfer reports a
    // timeout; 180 s is the last moment that is still in progress.
    const std::pair<MonotonicClock::duration, bool> cases[] = {
        {0s, false},
        {179s, false},
        {180s, false},
        {180s + 1ns, true},
        {181s, true},
    };
    for (const auto& [elapsed, expires] : cases) {
        // Prints the elapsed time in nanoseconds so a failing row is easy to find.
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        PairingState state;
        state.begin_transfer(t0);
        EXPECT_EQ(state.expire_transfer(t0 + elapsed), expires);
        EXPECT_EQ(state.in_progress, !expires);
        EXPECT_FALSE(state.completed);
        EXPECT_EQ(state.transfer_started.has_value(), !expires);
    }
}

TEST(PairingCode, RejectsTheTwoSixBitValuesPastTheAlphabet) {
    // Only the low six bits count; 62 and 63 are drawn again.
    std::deque<std::uint8_t> bytes = {62, 63, 0, 0xFF, 26, 51, 0x40 | 52, 61, 27, 0x80 | 62, 25, 35};
    RandomBytes fake = [&](std::span<std::uint8_t> out) {
        for (auto& b : out) {
            // Once the queue is empty the fake supplies zero bytes, so any extra draw would add
            // another 'A'.
            if (bytes.empty()) { b = 0; continue; }
            b = bytes.front();
            bytes.pop_front();
        }
    };
    // 0 -> A, 26 -> a -> A, 51 -> z -> Z, 52 -> 0, 61 -> 9, 27 -> b -> B, 25 -> Z, 35 -> j -> J
    EXPECT_EQ(generate_pairing_code(fake), "AAZ09BZJ");
}

TEST(PairingCode, LettersComeTwiceAsOftenAsDigits) {
    std::map<char, int> counts;
    // 40,000 codes of eight characters each make up the 320,000 characters counted below.
    const int codes = 40000;
    for (int i = 0; i < codes; ++i) {
        std::string code = generate_pairing_code();
        ASSERT_EQ(code.size(), PAIRING_CODE_LENGTH);
        for (char c : code) {
            ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << code;
            ++counts[c];
        }
    }
    // 320,000 characters: a letter is expected 2/62 of the time (10,323), a digit 1/62
    // (5,161); the standard deviations are about 100 and 71.
    double letters = 0, digits = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
        // The tolerances of 600 and 430 are about six standard deviations, so a generator with
        // these odds passes almost every run.
        EXPECT_NEAR(counts[c], 320000.0 * 2 / 62, 600) << c;
        letters += counts[c];
    }
    for (char c = '0'; c <= '9'; ++c) {
        EXPECT_NEAR(counts[c], 320000.0 / 62, 430) << c;
        digits += counts[c];
    }
    EXPECT_NEAR((letters / 26) / (digits / 10), 2.0, 0.05);
    // Two codes drawn from the default byte source are expected to differ.
    EXPECT_NE(generate_pairing_code(), generate_pairing_code());
}

}  // namespace
