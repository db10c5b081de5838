// libFuzzer target: the upload body reader. Any byte string must give either an envelope or a
// fault with a reason ending in the position; an accepted body is well-formed JSON whose data
// survives writing and reading back.
#include "host/sync/sync_envelope.hpp"
#include "json/json_io.hpp"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string_view>

using namespace quartela;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(bytes), size);
    auto read = host::sync::parse_sync_envelope(body);
    if (auto* fault = std::get_if<host::sync::EnvelopeFault>(&read)) {
        static const std::regex position("[\\s\\S]* at line [1-9][0-9]* column [0-9]+$");
        if (!std::regex_match(fault->reason, position)) std::abort();
        return 0;
    }
    auto& envelope = std::get<host::sync::SyncEnvelope>(read);
    if (!json::try_parse_strict(body)) std::abort();
    std::string written = json::write_sorted(envelope.data);
    auto again = json::try_parse_strict(written);
    if (!again || json::write_sorted(*again) != written) std::abort();
    return 0;
}
