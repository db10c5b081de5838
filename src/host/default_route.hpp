// The IPv4 address of the network interface that carries the default route.
#pragma once

#include <boost/asio/ip/address_v4.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quartela::host {

inline constexpr const char* NO_LOCAL_ADDRESS_TEXT =
    "The Local IP Address wasn't available in the network interfaces list/table";
inline constexpr const char* LOOKUP_FAILURE_PREFIX =
    "An error occurred executing the underlying strategy error.\n";

class DefaultRouteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RouteEntry {
    std::string interface;
    boost::asio::ip::address_v4 destination;
};

struct InterfaceAddress {
    std::string interface;
    boost::asio::ip::address_v4 address;
};

// The system's two tables. Each reader throws DefaultRouteError (lookup-failure text) when
// the system cannot be asked.
struct NetworkTables {
    std::function<std::vector<RouteEntry>()> routes;
    std::function<std::vector<InterfaceAddress>()> addresses;  // in the system's adapter order
};

// This machine's tables: /proc/net/route and getifaddrs.
NetworkTables system_network_tables();

// Parses the text of /proc/net/route (header line, then one route per line).
std::vector<RouteEntry> parse_route_table(std::string_view text);

// The first IPv4 address, in adapter order, of an interface that carries a route to 0.0.0.0
// (whatever its mask or metric). Throws DefaultRouteError with NO_LOCAL_ADDRESS_TEXT when
// there is none.
boost::asio::ip::address_v4 default_route_ipv4(const NetworkTables& tables);
boost::asio::ip::address_v4 default_route_ipv4();

}  // namespace quartela::host
