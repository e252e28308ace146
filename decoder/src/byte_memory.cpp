/*
 * Chooses between an anonymous mapping and malloc by size alone and records the choice nowhere:
 * allocating, sizing and freeing ask the same predicate, so a different size at release could pick
 * the wrong way to free.
 */
#include "byte_memory.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer every block stays on the heap, where overruns are
// caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUV_HEAP_ONLY
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(__linux__) || !defined(MADV_HUGEPAGE)
#define ZUV_HEAP_ONLY
#endif

namespace zuv {
namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

bool in_huge_pages(std::size_t n) {
#if defined(ZUV_HEAP_ONLY)
    static_cast<void>(n);
    return false;
#else
    // The upper bound keeps rounding up, plus the extra huge page mapped for alignment, from
    // wrapping.
    return n >= HUGE_PAGE && n <= SIZE_MAX - 2 * HUGE_PAGE;
#endif
}

}  // namespace

std::size_t allocated_size(std::size_t n) {
    // 3 MiB gives 4 MiB.
    return in_huge_pages(n) ? (n + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE : n;
}

std::uint8_t* allocate_bytes(std::size_t n) {
#if !defined(ZUV_HEAP_ONLY)
    if (in_huge_pages(n)) {
        const std::size_t size = allocated_size(n);
        // Mapped a huge page longer, then trimmed to the aligned block.
        void* mapped = mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            return nullptr;
        }
        auto* start = static_cast<std::uint8_t*>(mapped);
        // A mapping 0.5 MiB past a boundary gives a head of 1.5 MiB; the outer remainder makes it
        // 0, not 2 MiB, when already aligned.
        const std::size_t head =
            (HUGE_PAGE - reinterpret_cast<std::uintptr_t>(start) % HUGE_PAGE) % HUGE_PAGE;
        if (head != 0) {
            munmap(start, head);
        }
        // Never a zero length, which munmap refuses: head stays below HUGE_PAGE.
        munmap(start + head + size, HUGE_PAGE - head);
        // Only advice: without huge pages the block still works.
        madvise(start + head, size, MADV_HUGEPAGE);
        return start + head;
    }
#endif
    // malloc(0) may return null, which would read as out of memory.
    return static_cast<std::uint8_t*>(std::malloc(n == 0 ? 1 : n));
}

void free_bytes(std::uint8_t* p, std::size_t n) {
#if defined(ZUV_HEAP_ONLY)
    static_cast<void>(n);
#else
    if (p != nullptr && in_huge_pages(n)) {
        munmap(p, allocated_size(n));
        return;
    }
#endif
    std::free(p);
}

}  // namespace zuv
