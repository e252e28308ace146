// Memory for the byte buffers a run reuses: batch inputs, decoded windows.
//
// Touching a fresh page costs a fault, and on a virtual machine a fault can
// cost microseconds, more than the bytes it maps. So a block of at least a
// huge page is rounded up to whole huge pages, aligned to them and asked for
// as huge pages where the system has them: its first touch then costs one
// fault per 2 MiB instead of one per 4 KiB. Elsewhere, and for smaller
// blocks, it is plain heap memory: a block of 1 MiB in a huge page would
// hold 2 MiB once touched, and memory budgets count what is held.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv {

// The size allocate_bytes(n) really gives, at least `n`.
std::size_t allocated_size(std::size_t n);
// A block of allocated_size(n) bytes, uninitialised; nullptr when there is
// no memory.
std::uint8_t* allocate_bytes(std::size_t n);
// Frees a block from allocate_bytes(n), with the same `n`.
void free_bytes(std::uint8_t* p, std::size_t n);

}  // namespace zuv
