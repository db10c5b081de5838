// Room for request bodies and replies of hundreds of megabytes.
#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <string>

namespace quartela::sync {

// Reserves `size` bytes in `text`. A large reservation is asked to be backed by huge pages
// where the system allows it on request: touching fresh memory page by page costs more than
// copying the body itself.
void reserve_large(std::string& text, std::size_t size);

// About how many bytes `value` takes as compact JSON, a little more rather than less (escapes
// in texts are counted by a small margin only): enough to write it without regrowing.
std::size_t estimated_json_size(const boost::json::value& value);

}  // namespace quartela::sync
