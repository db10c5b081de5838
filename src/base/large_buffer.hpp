// Room for texts of hundreds of megabytes (request bodies, replies, uploads read back).
#pragma once

#include <cstddef>
#include <string>

namespace quartela::base {

// Reserves `size` bytes in `text`. A large reservation is asked to be backed by huge pages
// where the system allows it on request: touching fresh memory page by page costs more than
// copying or parsing the text itself.
void reserve_large(std::string& text, std::size_t size);

// Makes every block of 1 MB or more a mapping of its own, released to the system when freed.
// glibc otherwise raises its mapping threshold to the largest block freed so far (up to
// 32 MB), after which the texts of each call are carved from the heaps of the threads that
// made them and stay there, in pieces, long after the reply has left.
void map_large_blocks_apart();

}  // namespace quartela::base
