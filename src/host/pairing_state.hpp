// The shared pairing and transfer record, its transfer flags and the pairing code.
#pragma once

#include "base/system_random.hpp"
#include "shell/rw_lock.hpp"

#include <boost/json/value.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quartela::host {

inline constexpr std::size_t PAIRING_CODE_LENGTH = 8;
inline constexpr std::chrono::seconds TRANSFER_TIMEOUT{180};
inline constexpr const char* IMPORTS_DIR_NAME = "imports";

// Transfers are timed on the monotonic clock, so changing the wall clock neither ends nor
// prolongs one. Code that reads the time takes a `MonotonicNow` so that tests can move it.
using MonotonicClock = std::chrono::steady_clock;
using MonotonicNow = std::function<MonotonicClock::time_point()>;
MonotonicClock::time_point monotonic_now();

struct PairingState {
    std::string code;
    std::filesystem::path imports_dir;
    // Present exactly while `in_progress` is true: when the last accepted bootstrap happened.
    std::optional<MonotonicClock::time_point> transfer_started;
    boost::json::value bootstrap_data;
    bool in_progress = false;
    bool completed = false;

    // A bootstrap with the right code: in progress, clock (re)started at `now`.
    void begin_transfer(MonotonicClock::time_point now);
    // An upload with the right code was stored: completed, and `new_code` becomes current.
    void complete_transfer(std::string new_code);
    // Back to idle (`pairing_info`, or a time-out).
    void end_transfer();
    // Ends a transfer in progress that started strictly more than TRANSFER_TIMEOUT before
    // `now` (exactly 180 s is not yet a time-out). Returns whether it ended one.
    bool expire_transfer(MonotonicClock::time_point now);
};

using SharedPairingState = std::shared_ptr<shell::RwLock<PairingState>>;

// The document served before the page hands over its own: {"inspections":[],"properties":[]}.
boost::json::value empty_bootstrap_document();

// A fresh record in the idle state, ready to be shared.
SharedPairingState make_pairing_state(std::string code, std::filesystem::path imports_dir);

// Fills its argument with random bytes; system_random_bytes in the program.
using RandomBytes = std::function<void(std::span<std::uint8_t> out)>;

// PAIRING_CODE_LENGTH characters, each drawn uniformly from the 62 ASCII letters and digits
// (rejection sampling, no modulo bias), then upper-cased: "A"-"Z" and "0"-"9" only, each
// letter twice as likely as each digit.
std::string generate_pairing_code();
std::string generate_pairing_code(const RandomBytes& random);

}  // namespace quartela::host
