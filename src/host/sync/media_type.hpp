// The upload route's content-type check, made before any byte of the body is read.
#pragma once

#include <string_view>

namespace quartela::host::sync {

// True when `value` (the first "content-type" of the request) is visible ASCII or tab and
// parses as a media type "application/json" or "application/<anything>+json", compared
// without regard to case; parameters such as "; charset=utf-8" are allowed.
bool is_json_media_type(std::string_view value);

}  // namespace quartela::host::sync
