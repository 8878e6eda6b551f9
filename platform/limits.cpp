// SPDX-License-Identifier: MIT
#include "limits.h"

#if defined(__unix__) || defined(__APPLE__)
// Without this macro no limit is asked: RoomForMore and MainStackHolds answer true,
// SpareMemoryUnderLimits false.
#define SUGGERIMENTO_RLIMITS 1
#include <sys/mman.h>
#include <sys/resource.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

#include "thread.h"

namespace platform {

namespace {

#ifdef SUGGERIMENTO_RLIMITS
bool Limited(int resource)
{
    rlimit limit{};
    // The soft limit is what counts; a limit that cannot be read passes for none.
    return getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

bool MemoryLimited()
{
    return Limited(RLIMIT_AS) || Limited(RLIMIT_DATA);
}
#endif

} // namespace

bool RoomForMore(std::size_t bytes)
{
#ifdef SUGGERIMENTO_RLIMITS
    if (!MemoryLimited())
        return true;
    // Private and writable, it counts against both limits; no page of it is
    // touched, and without a reserve it costs the system's memory nothing.
    void *const room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    // Given back at once, so the answer holds for this moment only and reserves nothing for the
    // caller.
    munmap(room, bytes);
#else
    (void)bytes;
#endif
    return true;
}

bool SpareMemoryUnderLimits()
{
#if defined(SUGGERIMENTO_RLIMITS) && defined(__GLIBC__)
    if (!MemoryLimited())
        return false;
    // Each further malloc arena would reserve address space of its own, which RLIMIT_AS counts.
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        // Only threads made later with default attributes get this stack; a refused size leaves
        // the default as it was.
        if (pthread_attr_setstacksize(&attributes, kThreadStack) == 0)
            pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
    return true;
#else
    return false;
#endif
}

bool MainStackHolds(std::size_t bytes)
{
#ifdef SUGGERIMENTO_RLIMITS
    rlimit limit{};
    // With a soft limit of 8 MiB, a request for 8 MiB holds and one byte more does not.
    return getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur >= bytes;
#else
    (void)bytes;
    return true;
#endif
}

} // namespace platform
