/*
 * Defines the allocator's entry points and mmap() in place of the C library's. Each request passes
 * through refuse(), which numbers the large ones and picks out the one to fail; the others go on
 * to the C library's allocator or, for mmap(), straight to the kernel. A test sets the number with
 * refuse_large_allocation() before the step it wants to starve.
 */
#include "refused_allocation.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

// The C library's own allocator, under the names it exports for this.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace zuv::test {
namespace {

// Constant-initialized, so allocations made before main() already find valid counters.
std::atomic<std::uint64_t> counted{0};
std::atomic<std::uint64_t> refused_at{0};

// Counts a request of `size` bytes; true when it is the one to refuse.
bool refuse(std::size_t size) {
    // Smaller requests take no number: 65535 bytes go uncounted, 65536 are counted.
    if (size < LARGE_ALLOCATION) {
        return false;
    }
    const std::uint64_t number = counted.fetch_add(1, std::memory_order_relaxed) + 1;
    return number == refused_at.load(std::memory_order_relaxed);
}

}  // namespace

void refuse_large_allocation(std::uint64_t n) {
    counted.store(0);
    refused_at.store(n);
}

std::uint64_t large_allocations() { return counted.load(); }

}  // namespace zuv::test

using zuv::test::refuse;

extern "C" {

void* malloc(std::size_t size) {
    if (refuse(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    // The division keeps `count * size` from wrapping to a small number, and the test of `size`
    // keeps it from dividing by zero. A product too large to represent is left to the C library to
    // reject.
    if (size != 0 && count <= SIZE_MAX / size && refuse(count * size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    // The old block is not touched on refusal and still belongs to the caller, as with any failed
    // realloc().
    if (refuse(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    if (refuse(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    if (refuse(size)) {
        // This function reports its error as the return value, so errno and `*block` are left
        // alone.
        return ENOMEM;
    }
    *block = __libc_memalign(alignment, size);
    return *block == nullptr ? ENOMEM : 0;
}

// Anonymous mappings are memory asked for; mappings of files are not.
void* mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) {
    if ((flags & MAP_ANONYMOUS) != 0 && refuse(length)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    const long mapped = syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    return mapped == -1 ? MAP_FAILED : reinterpret_cast<void*>(mapped);
}

}  // extern "C"
