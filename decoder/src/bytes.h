// Byte strings shared by every part of the decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "byte_memory.h"

namespace zuv {

// Allocator whose resize() leaves new bytes uninitialised: decoders grow
// their output ahead of writing it, and zero-filling first would touch every
// page of a multi-gigabyte output twice. Its memory is byte_memory.h's.
template <class T>
struct default_init_allocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = default_init_allocator<U>;
    };
    default_init_allocator() noexcept = default;
    template <class U>
    explicit default_init_allocator(const default_init_allocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        auto* p = allocate_bytes(n * sizeof(T));
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return reinterpret_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        free_bytes(reinterpret_cast<std::uint8_t*>(p), n * sizeof(T));
    }

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// An owned byte string: a payload, a decoded chunk, a whole file.
using Bytes = std::vector<std::uint8_t, default_init_allocator<std::uint8_t>>;

// A borrowed, read-only run of bytes.
using ByteView = std::span<const std::uint8_t>;

}  // namespace zuv
