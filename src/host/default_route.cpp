/*
 * Finds the local IPv4 address of the default-route interface from two tables supplied as
 * callbacks, so the choice can also run on given data. The system readers read /proc/net/route and
 * walk getifaddrs, turning a failure into DefaultRouteError with the lookup prefix and the OS
 * error text. parse_route_table turns the route text into interface and destination pairs, which
 * default_route_ipv4 matches against the address list.
 */
#include "host/default_route.hpp"

#include "base/os_error.hpp"
#include "base/whole_file.hpp"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>

namespace quartela::host {

namespace {

[[noreturn]] void throw_lookup_failure(int error) {
    throw DefaultRouteError(std::string(LOOKUP_FAILURE_PREFIX) + base::os_error_text(error));
}

// An alias such as "eth0:1" is an address label on interface "eth0".
std::string_view interface_of(std::string_view name) {
    // Without a colon, find gives npos and the whole name is returned.
    return name.substr(0, name.find(':'));
}

std::vector<RouteEntry> read_system_routes() {
    std::string text;
    try {
        text = base::read_whole_file("/proc/net/route");
    } catch (const std::system_error& error) {
        // The error number is rendered as text after the lookup prefix.
        throw_lookup_failure(error.code().value());
    }
    return parse_route_table(text);
}

std::vector<InterfaceAddress> read_system_addresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) throw_lookup_failure(errno);
    std::vector<InterfaceAddress> addresses;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Entries with no address or a non-IPv4 family are skipped.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // sin_addr is in network order; ntohl gives the host-order value that address_v4 takes.
        addresses.push_back({entry->ifa_name,
                             boost::asio::ip::address_v4(ntohl(ipv4->sin_addr.s_addr))});
    }
    ::freeifaddrs(list);
    return addresses;
}

}  // namespace

std::vector<RouteEntry> parse_route_table(std::string_view text) {
    // Columns: Iface Destination Gateway Flags ...; the destination is the address's four
    // bytes in memory order, written as one hexadecimal number.
    std::vector<RouteEntry> routes;
    std::istringstream lines{std::string(text)};
    std::string line;
    // The first line is the header and is discarded; empty text gives no routes.
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string interface, destination_hex;
        // Lines with fewer than two fields are skipped.
        if (!(fields >> interface >> destination_hex)) continue;
        std::uint32_t raw = 0;
        try {
            // Lines whose destination is not hexadecimal are skipped. On a little-endian host,
            // "0100A8C0" reads as 0x0100A8C0, whose bytes in memory are C0 A8 00 01; ntohl then
            // yields 192.168.0.1. "00000000" is 0.0.0.0.
            raw = static_cast<std::uint32_t>(std::stoul(destination_hex, nullptr, 16));
        } catch (const std::exception&) {
            continue;
        }
        // The number is the address in network byte order as the host reads it.
        routes.push_back({interface, boost::asio::ip::address_v4(ntohl(raw))});
    }
    return routes;
}

NetworkTables system_network_tables() { return {read_system_routes, read_system_addresses}; }

boost::asio::ip::address_v4 default_route_ipv4(const NetworkTables& tables) {
    std::vector<std::string> route_interfaces;
    for (const auto& route : tables.routes()) {
        if (route.destination.is_unspecified()) route_interfaces.push_back(route.interface);
    }
    if (route_interfaces.empty()) throw DefaultRouteError(NO_LOCAL_ADDRESS_TEXT);
    // The first address whose interface, with any alias label stripped, carries a default route
    // wins. For example, "eth0:1" matches a route on "eth0".
    for (const auto& entry : tables.addresses()) {
        auto interface = interface_of(entry.interface);
        if (std::find(route_interfaces.begin(), route_interfaces.end(), interface) !=
            route_interfaces.end()) {
            return entry.address;
        }
    }
    throw DefaultRouteError(NO_LOCAL_ADDRESS_TEXT);
}

boost::asio::ip::address_v4 default_route_ipv4() { return default_route_ipv4(system_network_tables()); }

}  // namespace quartela::host
