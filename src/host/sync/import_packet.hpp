// The file that keeps one accepted upload: its name and its content.
#pragma once

#include "host/sync/sync_envelope.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quartela::host::sync {

inline constexpr std::size_t PACKET_ID_MAX_CHARS = 70;
inline constexpr std::size_t DEVICE_ID_MAX_CHARS = 40;
inline constexpr std::string_view DEFAULT_PACKET_ID = "import";

// Keeps the ASCII letters, digits and "-" of `text`, in order, stopping once `max_chars` are
// kept. The result never holds a path separator.
std::string sanitize_file_part(std::string_view text, std::size_t max_chars);

struct ImportPacket {
    std::string packet_part;  // the sanitized packet id: the reply's `packetId`
    std::string file_name;    // packet part, "-", device part, ".json"
    std::string content;      // {"data":…,"exportedAt":…}, compact, keys in ascending byte order
};

// Builds the packet from an accepted envelope, taking its `data` over; the content is written
// into `buffer`'s memory. Throws when the data cannot be written as JSON.
ImportPacket build_import_packet(SyncEnvelope&& envelope, std::string buffer = {});

}  // namespace quartela::host::sync
