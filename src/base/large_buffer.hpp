// Room for texts of hundreds of megabytes (request bodies, replies, uploads read back).
#pragma once

#include <cstddef>
#include <string>

namespace quartela::base {

// Reserves `size` bytes in `text`. A large reservation is asked to be backed by huge pages
// where the system allows it on request: touching fresh memory page by page costs more than
// copying or parsing the text itself.
void reserve_large(std::string& text, std::size_t size);

}  // namespace quartela::base
