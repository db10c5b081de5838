/*
 * Tests the pairing_info, pairing_transfer_status and set_pairing_data tasks directly against one
 * SharedPairingState, running each task on a shell Runtime until it finishes. Both the network
 * tables and the clock are injected. This lets the reported address and the 180-second transfer
 * timeout be checked with fixed values.
 */
#include "host/support/host_test_support.hpp"

#include "host/pairing_info.hpp"
#include "host/pairing_transfer_status.hpp"
#include "host/set_pairing_data.hpp"

#include <gtest/gtest.h>

using namespace quartela::host;
using namespace quartela::host::testing;
using namespace std::chrono_literals;
using boost::asio::ip::make_address_v4;

namespace {

NetworkTables namespace_network() {
    return {[] { return std::vector<RouteEntry>{{"veth0", make_address_v4("0.0.0.0")}}; },
            [] {
                return std::vector<InterfaceAddress>{{"lo", make_address_v4("127.0.0.1")},
                                                     {"veth0", make_address_v4("10.77.0.2")}};
            }};
}

// No routes at all, so pairing_info finds no default-route address.
NetworkTables no_default_route() {
    return {[] { return std::vector<RouteEntry>{}; },
            [] { return std::vector<InterfaceAddress>{{"lo", make_address_v4("127.0.0.1")}}; }};
}

class PairingCommands : public ::testing::Test {
protected:
    // Returns the task's reply text; an exception from the task reaches the caller, which the
    // no-route test relies on.
    std::string info(NetworkTables tables) {
        return run_to_end(runtime, pairing_info(state, runtime, std::move(tables)));
    }
    // The clock lambda always returns now, so each status query sees exactly that instant.
    std::string status_at(MonotonicClock::time_point now) {
        return run_to_end(runtime, pairing_transfer_status(state, [now] { return now; }));
    }

    quartela::shell::Runtime runtime{2, 2};
    SharedPairingState state = make_pairing_state("K7Q2ZP0A", "/unused");
    // A fixed start point; every time below is an offset from it.
    const MonotonicClock::time_point t0 = MonotonicClock::time_point{} + 10000s;
};

TEST_F(PairingCommands, PairingInfoRepliesInItsFixedOrderAndEndsTheTransfer) {
    state->write()->begin_transfer(t0);
    const std::string expected =
        R"({"host":"10.77.0.2","port":38651,"code":"K7Q2ZP0A","qr":"edl://pair?host=10.77.0.2&port=38651&code=K7Q2ZP0A"})";
    EXPECT_EQ(info(namespace_network()), expected);
    // A status query one second later shows in_progress false, so answering pairing_info ended the
    // transfer begun just before.
    EXPECT_EQ(status_at(t0 + 1s), R"({"in_progress":false,"completed":false})");
    // No code is drawn: a second call gives the same reply.
    EXPECT_EQ(info(namespace_network()), expected);
    // After an accepted upload the code is new.
    state->write()->complete_transfer("NEWC0DE9");
    EXPECT_NE(info(namespace_network()).find("code=NEWC0DE9"), std::string::npos);
}

TEST_F(PairingCommands, PairingInfoWithoutDefaultRouteFailsAfterClearingTheFlags) {
    // Completing with the same code sets completed true but leaves the code unchanged, so the
    // checks afterwards show that only the flags were cleared.
    state->write()->complete_transfer("K7Q2ZP0A");
    try {
        info(no_default_route());
        ADD_FAILURE() << "answered";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "The Local IP Address wasn't available in the network interfaces list/table");
    }
    // Queried at t0, with no timeout involved, so the false flags come from the pairing_info call
    // that found no address.
    EXPECT_EQ(status_at(t0), R"({"in_progress":false,"completed":false})");
    EXPECT_EQ(state->read()->code, "K7Q2ZP0A");
}

TEST_F(PairingCommands, StatusClearsATransferOnlyAfterMoreThan180Seconds) {
    state->write()->begin_transfer(t0);
    // At exactly 180 s the transfer is still running; one nanosecond more clears it along with its
    // start time.
    EXPECT_EQ(status_at(t0 + 180s), R"({"in_progress":true,"completed":false})");
    EXPECT_EQ(status_at(t0 + 180s + 1ns), R"({"in_progress":false,"completed":false})");
    EXPECT_FALSE(state->read()->transfer_started.has_value());

    // A second bootstrap restarts the clock.
    state->write()->begin_transfer(t0);
    // Restarted at t0+100s, the transfer is still running at t0+181s (81 s after the restart) and
    // gone at t0+281s (181 s after it).
    state->write()->begin_transfer(t0 + 100s);
    EXPECT_EQ(status_at(t0 + 181s), R"({"in_progress":true,"completed":false})");
    EXPECT_EQ(status_at(t0 + 281s), R"({"in_progress":false,"completed":false})");

    // A completed transfer stays completed however long it is asked.
    state->write()->complete_transfer("NEXTCODE");
    EXPECT_EQ(status_at(t0 + 100000s), R"({"in_progress":false,"completed":true})");
}

TEST_F(PairingCommands, SetPairingDataLeavesCodeAndFlagsAlone) {
    state->write()->begin_transfer(t0);
    // Passing nullptr stores JSON null, and the reply text is "null".
    EXPECT_EQ(run_to_end(runtime, set_pairing_data(state, nullptr)), "null");
    auto after = state->read();
    EXPECT_TRUE(after->bootstrap_data.is_null());
    EXPECT_TRUE(after->in_progress);
    EXPECT_EQ(after->code, "K7Q2ZP0A");
}

}  // namespace
