// libFuzzer target: the bootstrap query reader and the upload's content-type check. Any byte
// string must be read without fault; a code read is valid UTF-8 (it is compared and never
// echoed, but it must not carry broken text further).
#include "host/sync/bootstrap_query.hpp"
#include "host/sync/media_type.hpp"
#include "json/json_io.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace quartela;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    auto read = host::sync::deserialize_bootstrap_query(text);
    if (auto* query = std::get_if<host::sync::BootstrapQuery>(&read)) {
        std::string quoted;
        json::write_string(query->code, quoted);
        if (!json::try_parse_strict(quoted)) std::abort();  // not valid UTF-8
    } else {
        const auto& message = std::get<std::string>(read);
        if (message != "missing field `code`" && message != "duplicate field `code`") std::abort();
    }
    // A media type that passes never holds bytes outside visible ASCII and tab.
    if (host::sync::is_json_media_type(text)) {
        for (char c : text) {
            if (c != '\t' && (c < ' ' || c > '~')) std::abort();
        }
    }
    return 0;
}
