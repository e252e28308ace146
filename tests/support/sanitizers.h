// Whether the tests run under AddressSanitizer or ThreadSanitizer, which
// reserve terabytes of address space for their shadow memory and need /proc
// to find their way around a process.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZUV_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZUV_UNDER_SANITIZER 1
#endif

namespace zuv::test {

#ifdef ZUV_UNDER_SANITIZER
inline constexpr bool UNDER_SANITIZER = true;
#else
inline constexpr bool UNDER_SANITIZER = false;
#endif

}  // namespace zuv::test
