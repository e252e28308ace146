// Whether the tests run under AddressSanitizer, which reserves terabytes of
// address space and needs /proc to find its way around a process.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUV_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZUV_UNDER_ASAN 1
#endif

namespace zuv::test {

#ifdef ZUV_UNDER_ASAN
inline constexpr bool UNDER_ASAN = true;
#else
inline constexpr bool UNDER_ASAN = false;
#endif

}  // namespace zuv::test
