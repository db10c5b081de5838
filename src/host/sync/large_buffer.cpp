/*
 * Sizes and reserves buffers for large JSON text: estimated_json_size sums a per-kind byte
 * allowance over a parsed value, and reserve_large reserves that room and, from four huge pages
 * up, advises huge-page backing for the aligned interior of the allocation.
 */
#include "host/sync/large_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace quartela::sync {

namespace {
constexpr std::size_t kHugePage = 2u << 20;
std::size_t estimated_size_of(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::null:
        // 5 is the length of "false", the longest literal, and numbers get a flat 24; each array
        // item and object member also counts one comma, and a member adds its key's two quotes and
        // colon.
        case boost::json::kind::bool_: return 5;
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
        case boost::json::kind::double_: return 24;
        case boost::json::kind::string: return value.get_string().size() + 2;
        case boost::json::kind::array: {
            std::size_t size = 2;
            for (const auto& item : value.get_array()) size += estimated_size_of(item) + 1;
            return size;
        }
        case boost::json::kind::object: {
            std::size_t size = 2;
            for (const auto& member : value.get_object()) {
                size += member.key().size() + 4 + estimated_size_of(member.value());
            }
            return size;
        }
    }
    return 0;
}

}  // namespace

std::size_t estimated_json_size(const boost::json::value& value) {
    std::size_t size = estimated_size_of(value);
    // A 1/64 margin absorbs escapes, plus a fixed 4096: an estimate of 64000 yields 64000 + 1000 +
    // 4096 = 69096.
    return size + size / 64 + 4096;
}

void reserve_large(std::string& text, std::size_t size) {
    text.reserve(size);
    if (text.capacity() < 4 * kHugePage) return;
    // Only the whole huge pages inside the allocation; an advice that fails changes nothing.
    auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    auto end = begin + text.capacity();
    // First rounds up and last rounds down to 2 MiB boundaries: a buffer at 3 MiB + 16 with 10 MiB
    // capacity gives first = 4 MiB and last = 12 MiB, so 8 MiB is advised.
    auto first = (begin + kHugePage - 1) / kHugePage * kHugePage;
    auto last = end / kHugePage * kHugePage;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace quartela::sync
