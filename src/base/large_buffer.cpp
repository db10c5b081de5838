#include "base/large_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace quartela::base {

void reserve_large(std::string& text, std::size_t size) {
    constexpr std::size_t kHugePage = 2u << 20;
    text.reserve(size);
    if (text.capacity() < 4 * kHugePage) return;
    // Only the whole huge pages inside the allocation; an advice that fails changes nothing.
    auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    auto end = begin + text.capacity();
    auto first = (begin + kHugePage - 1) / kHugePage * kHugePage;
    auto last = end / kHugePage * kHugePage;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace quartela::base
