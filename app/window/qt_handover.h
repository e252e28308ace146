// Work handed to Qt's thread pool and back. The pool and its futures hand
// it over through locks inside Qt, which ThreadSanitizer cannot see where
// Qt is not built with it (as Debian's is not); these marks tell it of
// each hand-over, so that it checks every access of ours instead of taking
// the pool's for races. Elsewhere they are nothing.
#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZUV_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ZUV_UNDER_TSAN 1
#endif

#ifdef ZUV_UNDER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace zuv::app {

// What this thread did so far is seen by the thread that next calls
// taken_over() with the same `token`.
inline void handed_over([[maybe_unused]] const void* token) {
#ifdef ZUV_UNDER_TSAN
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void taken_over([[maybe_unused]] const void* token) {
#ifdef ZUV_UNDER_TSAN
    __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace zuv::app
