// Refuses one large allocation of the process, chosen by its number, as a
// machine out of memory would: malloc and its kin return null, an anonymous
// mmap fails with ENOMEM. Linked into a test program, it takes the place of
// the C library's allocator entry points (the allocator itself is still the
// C library's), so it needs no preloading; sanitizer builds, which replace
// the allocator themselves, leave it out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv::test {

// Allocations of at least this many bytes are counted, and may be refused.
inline constexpr std::size_t LARGE_ALLOCATION = std::size_t{64} << 10;

// Counts large allocations from zero again and refuses the `n`-th one from
// now (1: the next), once; 0 refuses none.
void refuse_large_allocation(std::uint64_t n);

// Large allocations asked for since the last refuse_large_allocation().
std::uint64_t large_allocations();

}  // namespace zuv::test
