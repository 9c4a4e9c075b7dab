#pragma once
// Orderings between threads that Qt provides and a ThreadSanitizer build
// cannot see: Qt's own library is not built with it, and its mutexes,
// semaphores and event queue wait in the kernel. Where the program hands data
// to another thread through Qt (a blocking call on the page server's thread),
// the handing side calls handOff(key) and the taking side takeOver(key) with
// the same key. They do nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

inline void handOff([[maybe_unused]] const void *key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(key));
#endif
}

inline void takeOver([[maybe_unused]] const void *key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(key));
#endif
}

} // namespace platform
