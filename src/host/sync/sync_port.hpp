// The sync server's TCP port, also written into the pairing link.
#pragma once

#include <cstdint>

namespace quartela::host::sync {

inline constexpr std::uint16_t SYNC_PORT = 38651;

}  // namespace quartela::host::sync
