// What a route or a refusal answers, before the HTTP layer adds the cross-origin headers.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quartela::host::sync {

inline constexpr const char* TEXT_CONTENT_TYPE = "text/plain; charset=utf-8";
inline constexpr const char* JSON_CONTENT_TYPE = "application/json";

struct Reply {
    unsigned status = 200;
    std::string content_type;  // empty: the reply carries no content type
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // more headers, names in lower case

    static Reply text(unsigned status, std::string text) {
        return Reply{status, TEXT_CONTENT_TYPE, std::move(text), {}};
    }
    static Reply json(std::string json) { return Reply{200, JSON_CONTENT_TYPE, std::move(json), {}}; }
    static Reply empty(unsigned status) { return Reply{status, {}, {}, {}}; }
};

}  // namespace quartela::host::sync
