#include "host/sync/import_packet.hpp"

#include "json/json_io.hpp"

#include <boost/json/object.hpp>

namespace quartela::host::sync {

namespace {

// The `packetId` member of `data` when it is a string, else DEFAULT_PACKET_ID.
std::string_view packet_id_of(const boost::json::value& data) {
    if (const auto* object = data.if_object()) {
        if (const auto* id = object->if_contains("packetId"); id && id->is_string()) {
            const auto& text = id->get_string();
            return std::string_view(text.data(), text.size());
        }
    }
    return DEFAULT_PACKET_ID;
}

}  // namespace

std::string sanitize_file_part(std::string_view text, std::size_t max_chars) {
    // Every byte of a multi-byte UTF-8 character is >= 0x80 and is dropped, so walking bytes
    // keeps and counts exactly the kept characters.
    std::string part;
    for (char c : text) {
        if (part.size() >= max_chars) break;
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-';
        if (keep) part += c;
    }
    return part;
}

ImportPacket build_import_packet(SyncEnvelope&& envelope, std::string buffer) {
    ImportPacket packet;
    packet.packet_part = sanitize_file_part(packet_id_of(envelope.data), PACKET_ID_MAX_CHARS);
    packet.file_name = packet.packet_part + "-" +
                       sanitize_file_part(envelope.device_id, DEVICE_ID_MAX_CHARS) + ".json";
    // Emplaced one by one: an initializer list would copy the whole document.
    boost::json::value content(boost::json::object_kind);
    content.get_object().emplace("data", std::move(envelope.data));
    content.get_object().emplace("exportedAt", envelope.exported_at);
    buffer.clear();
    json::write_sorted(content, buffer);
    packet.content = std::move(buffer);
    return packet;
}

}  // namespace quartela::host::sync
