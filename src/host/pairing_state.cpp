/*
 * Holds the shared pairing record and its transitions: idle, in progress (begin_transfer),
 * completed (complete_transfer), and back to idle through end_transfer or expire_transfer.
 * make_pairing_state wraps a fresh record in a read/write lock shared by the commands and the sync
 * server. It seeds the record with the empty bootstrap document and a code from
 * generate_pairing_code.
 */
#include "host/pairing_state.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <array>

namespace quartela::host {

MonotonicClock::time_point monotonic_now() { return MonotonicClock::now(); }

void PairingState::begin_transfer(MonotonicClock::time_point now) {
    in_progress = true;
    completed = false;
    transfer_started = now;
}

// Clearing the clock keeps `transfer_started` absent whenever `in_progress` is false, the rule
// stated on the field.
void PairingState::complete_transfer(std::string new_code) {
    in_progress = false;
    completed = true;
    transfer_started.reset();
    code = std::move(new_code);
}

void PairingState::end_transfer() {
    in_progress = false;
    completed = false;
    transfer_started.reset();
}

// Started at t: now = t + 180 s returns false, and now = t + 181 s ends the transfer and returns
// true.
bool PairingState::expire_transfer(MonotonicClock::time_point now) {
    if (!in_progress || !transfer_started) return false;
    if (now - *transfer_started <= TRANSFER_TIMEOUT) return false;
    end_transfer();
    return true;
}

boost::json::value empty_bootstrap_document() {
    boost::json::object document;
    document["inspections"] = boost::json::array();
    document["properties"] = boost::json::array();
    return document;
}

SharedPairingState make_pairing_state(std::string code, std::filesystem::path imports_dir) {
    PairingState state;
    state.code = std::move(code);
    state.imports_dir = std::move(imports_dir);
    state.bootstrap_data = empty_bootstrap_document();
    return std::make_shared<shell::RwLock<PairingState>>(std::move(state));
}

std::string generate_pairing_code() { return generate_pairing_code(base::system_random_bytes); }

std::string generate_pairing_code(const RandomBytes& random) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;  // 62

    std::string code;
    code.reserve(PAIRING_CODE_LENGTH);
    std::array<std::uint8_t, 32> pool{};
    // Starting at the pool's end forces a refill on the first pass.
    std::size_t next = pool.size();
    while (code.size() < PAIRING_CODE_LENGTH) {
        if (next == pool.size()) {
            // One fill gives 32 draws. About 62 in 64 are accepted, so 8 characters almost always
            // come from a single fill.
            random(pool);
            next = 0;
        }
        // Six random bits give 0..63; the two values past the alphabet are drawn again.
        unsigned draw = pool[next++] & 0x3F;
        // Drawn values 62 and 63 are rejected, so every index 0..61 stays equally likely.
        if (draw >= kAlphabetSize) continue;
        char c = kAlphabet[draw];
        // Indexes 0 and 26 both end as 'A', so each letter has two of the 62 slots.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        code.push_back(c);
    }
    return code;
}

}  // namespace quartela::host
