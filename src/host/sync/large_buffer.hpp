// Room for a request body of hundreds of megabytes.
#pragma once

#include <cstddef>
#include <string>

namespace quartela::sync {

// Reserves `size` bytes in `text`. A large reservation is asked to be backed by huge pages
// where the system allows it on request: touching fresh memory page by page costs more than
// copying the body itself.
void reserve_large(std::string& text, std::size_t size);

}  // namespace quartela::sync
