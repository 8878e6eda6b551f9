// SPDX-License-Identifier: MIT
#include "thread.h"

#if defined(__unix__) || defined(__APPLE__)
// Runs one callable at a time on its own thread, through pthreads on Unix and Apple systems and
// std::thread elsewhere. Start fills m_handle only once the thread exists, so a non-null handle
// means a thread still to be joined, even if its work has ended. Join empties the handle, after
// which Start works again.
#define SUGGERIMENTO_PTHREADS 1
#include <climits>
#include <pthread.h>
#else
#include <system_error>
#include <thread>
#endif

#include <algorithm>
#include <new>
#include <utility>

namespace platform {

#ifdef SUGGERIMENTO_PTHREADS

struct Thread::Handle
{
    pthread_t thread{};
    // Run gets this member's address, which stays the same when the unique_ptr is moved into
    // m_handle.
    std::function<void()> work;
};

namespace {

void *Run(void *handle)
{
    static_cast<std::function<void()> *>(handle)->operator()();
    return nullptr;
}

} // namespace

bool Thread::Start(std::function<void()> work, std::size_t stackBytes)
{
    if (m_handle)
        return false;
    auto handle = std::unique_ptr<Handle>(new (std::nothrow) Handle);
    if (!handle)
        return false;
    handle->work = std::move(work);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    // A stackBytes of 0 is raised to PTHREAD_STACK_MIN; if the size is refused, no thread is
    // created.
    bool bStarted = pthread_attr_setstacksize(&attributes,
                                              std::max<std::size_t>(stackBytes, PTHREAD_STACK_MIN))
            == 0
        && pthread_create(&handle->thread, &attributes, Run, &handle->work) == 0;
    pthread_attr_destroy(&attributes);
    if (bStarted)
        m_handle = std::move(handle);
    return bStarted;
}

void Thread::Join()
{
    if (!m_handle)
        return;
    pthread_join(m_handle->thread, nullptr);
    // Only after the join, since the thread runs the callable stored in the handle.
    m_handle.reset();
}

#else

// Elsewhere (Windows) a thread's stack is the executable's reserve, 1 MiB,
// whatever the limits of a shell.
struct Thread::Handle
{
    std::thread thread;
};

bool Thread::Start(std::function<void()> work, std::size_t stackBytes)
{
    (void)stackBytes;
    if (m_handle)
        return false;
    try {
        auto handle = std::make_unique<Handle>();
        handle->thread = std::thread(std::move(work));
        m_handle = std::move(handle);
        return true;
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) { }
    return false;
}

void Thread::Join()
{
    if (!m_handle)
        return;
    m_handle->thread.join();
    m_handle.reset();
}

#endif

Thread::Thread() = default;

Thread::~Thread()
{
    // Destroying a std::thread that is still joinable would call std::terminate.
    Join();
}

bool Thread::Joinable() const
{
    return bool(m_handle);
}

} // namespace platform
