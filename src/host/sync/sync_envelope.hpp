// The upload body of POST "/api/sync" and its reader.
#pragma once

#include <boost/json/value.hpp>

#include <string>
#include <string_view>
#include <variant>

namespace quartela::host::sync {

struct SyncEnvelope {
    std::string code;
    std::string device_id;
    std::string exported_at;
    boost::json::value data;  // any JSON value, null included
};

// Why a body is not a SyncEnvelope. `reason` is the member path (when the fault lies inside a
// member) and ": ", the reader's message and " at line L column C".
struct EnvelopeFault {
    enum class Kind {
        syntax,  // not well-formed JSON (400)
        shape,   // well-formed JSON that is not a SyncEnvelope (422)
    };
    Kind kind;
    std::string reason;
};

// Reads the body strictly: one JSON value, then only blanks, tabs, carriage returns and line
// feeds; at most 127 nested lists and objects, the envelope itself included. Accepts an
// object holding `code`, `device_id`, `exported_at` and `data` in any order (other members
// are skipped, none of the four may repeat) or an array of exactly those four values.
std::variant<SyncEnvelope, EnvelopeFault> parse_sync_envelope(std::string_view body);

}  // namespace quartela::host::sync
