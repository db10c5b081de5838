// The query reader of GET "/api/bootstrap".
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace quartela::host::sync {

struct BootstrapQuery {
    std::string code;
};

// Reads the query string (without "?", empty when absent) as form data: pairs split on "&",
// name and value split at the first "=", "+" read as a blank and percent escapes decoded
// (a malformed escape stays as written, bytes that are not UTF-8 become U+FFFD). Keys other
// than "code" are skipped; "code" must occur exactly once. On failure, the reader's message:
// "missing field `code`" or "duplicate field `code`".
std::variant<BootstrapQuery, std::string> deserialize_bootstrap_query(std::string_view query);

// One form component decoded as described above.
std::string decode_form_component(std::string_view text);

}  // namespace quartela::host::sync
