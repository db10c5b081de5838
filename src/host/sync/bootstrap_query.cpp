/*
 * Parses the bootstrap query string as form data and extracts the single "code" field. Names and
 * values are decoded with decode_form_component, and the parser reports a missing or repeated
 * "code" as text instead of throwing.
 */
#include "host/sync/bootstrap_query.hpp"

#include "base/hex.hpp"
#include "base/utf8.hpp"

#include <optional>

namespace quartela::host::sync {

std::string decode_form_component(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < text.size() && base::hex_value(text[i + 1]) >= 0 &&
                   base::hex_value(text[i + 2]) >= 0) {
            bytes += static_cast<char>(base::hex_value(text[i + 1]) * 16 + base::hex_value(text[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    // The decoding works on raw bytes, so an escape may form part of a multi-byte character. The
    // result is only then checked as UTF-8.
    return base::to_text_lossy(bytes);
}

std::variant<BootstrapQuery, std::string> deserialize_bootstrap_query(std::string_view query) {
    std::optional<std::string> code;
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        // With no "&" left, the rest is the last pair.
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        // Empty pairs, as from "a=1&&code=X", are skipped.
        if (pair.empty()) continue;
        size_t equals = pair.find('=');
        std::string_view name = pair.substr(0, equals);
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        // The name is decoded before comparing, so "co%64e=X" counts as "code". A pair with no "="
        // gives an empty value.
        if (decode_form_component(name) != "code") continue;
        if (code) return std::string("duplicate field `code`");
        // "a=1&code=AB+C%44" yields the code "AB CD".
        code = decode_form_component(value);
    }
    if (!code) return std::string("missing field `code`");
    return BootstrapQuery{std::move(*code)};
}

}  // namespace quartela::host::sync
