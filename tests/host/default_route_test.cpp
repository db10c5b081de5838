/*
 * Tests how the IPv4 address used for pairing is picked. parse_route_table reads kernel
 * route-table text into RouteEntry values. default_route_ipv4 takes a NetworkTables pair of
 * callables, one listing routes and one listing interface addresses, and returns the first address
 * in adapter order whose interface has a route with an unspecified destination. Fakes built from
 * fixed vectors drive the choice, and a final test runs against this machine's own tables through
 * system_network_tables.
 */
#include "host/default_route.hpp"

#include <gtest/gtest.h>

using namespace quartela::host;
using boost::asio::ip::make_address_v4;

namespace {

RouteEntry route(std::string interface, const char* destination) {
    return {std::move(interface), make_address_v4(destination)};
}
InterfaceAddress address(std::string interface, const char* ip) {
    return {std::move(interface), make_address_v4(ip)};
}

// Each lambda captures its vector by value, so the tables stay usable after the arguments are gone
// and return the same list on every call.
NetworkTables tables(std::vector<RouteEntry> routes, std::vector<InterfaceAddress> addresses) {
    return {[routes] { return routes; }, [addresses] { return addresses; }};
}

TEST(DefaultRoute, ParsesTheKernelRouteTable) {
    const char* text =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "garbage\n";
    // Only the two eth0 rows yield entries; the header line and the "garbage" line are dropped.
    auto routes = parse_route_table(text);
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].interface, "eth0");
    EXPECT_TRUE(routes[0].destination.is_unspecified());
    EXPECT_EQ(routes[1].destination.to_string(), "192.168.0.0");
}

TEST(DefaultRoute, ChoosesTheFirstAddressInAdapterOrderOnADefaultRouteInterface) {
    struct Case {
        const char* name;
        NetworkTables tables;
        const char* expected;  // nullptr: fails with the "not available" text
    };
    // The addresses list is in adapter order. The cases show that this order, not the route order,
    // decides, and that a label such as "eth0:1" counts as interface eth0.
    const Case cases[] = {
        {"one default route",
         tables({route("eth0", "0.0.0.0"), route("eth0", "192.168.1.0")},
                {address("lo", "127.0.0.1"), address("eth0", "192.168.1.20")}),
         "192.168.1.20"},
        {"adapter order wins over route order",
         tables({route("wlan0", "0.0.0.0"), route("eth0", "0.0.0.0")},
                {address("lo", "127.0.0.1"), address("eth0", "10.0.0.5"), address("wlan0", "10.1.0.7")}),
         "10.0.0.5"},
        {"first address of the adapter",
         tables({route("eth0", "0.0.0.0")},
                {address("eth0", "10.0.0.5"), address("eth0:1", "10.0.0.6")}),
         "10.0.0.5"},
        {"an alias label belongs to its interface",
         tables({route("eth0", "0.0.0.0")}, {address("eth0:1", "10.0.0.6")}),
         "10.0.0.6"},
        {"no default route", tables({route("eth0", "192.168.1.0")}, {address("eth0", "192.168.1.20")}),
         nullptr},
        {"no route at all", tables({}, {address("lo", "127.0.0.1")}), nullptr},
        {"default route on an interface without IPv4 address",
         tables({route("wg0", "0.0.0.0")}, {address("eth0", "192.168.1.20")}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected) {
            EXPECT_EQ(default_route_ipv4(c.tables).to_string(), c.expected);
        } else {
            // Expected to fail: the call must throw DefaultRouteError with exactly
            // NO_LOCAL_ADDRESS_TEXT, and returning any address counts as a test failure.
            try {
                default_route_ipv4(c.tables);
                ADD_FAILURE() << "found an address";
            } catch (const DefaultRouteError& error) {
                EXPECT_STREQ(error.what(), NO_LOCAL_ADDRESS_TEXT);
            }
        }
    }
}

// An exception thrown by the routes callable must reach the caller with its text intact; the
// expected text shows LOOKUP_FAILURE_PREFIX followed by the system's description.
TEST(DefaultRoute, ASystemQueryFailureCarriesItsDescription) {
    NetworkTables failing{
        []() -> std::vector<RouteEntry> {
            throw DefaultRouteError(std::string(LOOKUP_FAILURE_PREFIX) + "Permission denied (os error 13)");
        },
        [] { return std::vector<InterfaceAddress>{}; }};
    try {
        default_route_ipv4(failing);
        ADD_FAILURE();
    } catch (const DefaultRouteError& error) {
        EXPECT_STREQ(error.what(),
                     "An error occurred executing the underlying strategy error.\nPermission denied (os error 13)");
    }
}

TEST(DefaultRoute, LooksUpThisMachineWithoutSendingAnything) {
    // The answer depends on the machine: either an address on a default-route interface or
    // the "not available" text; nothing else.
    auto system = system_network_tables();
    // has_default is set when any system route has an unspecified destination, which is the only
    // situation in which a found address is acceptable.
    bool has_default = false;
    for (const auto& r : system.routes()) has_default |= r.destination.is_unspecified();
    try {
        // Called with no tables, so its result is checked against what system_network_tables
        // lists.
        auto found = default_route_ipv4();
        EXPECT_TRUE(has_default);
        bool listed = false;
        // The found address must be one of the interface addresses the system reports.
        for (const auto& a : system.addresses()) listed |= a.address == found;
        EXPECT_TRUE(listed) << found.to_string();
    } catch (const DefaultRouteError& error) {
        EXPECT_STREQ(error.what(), NO_LOCAL_ADDRESS_TEXT);
    }
}

}  // namespace
