// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// The stack of each of the program's own threads. A thread's stack is
// otherwise what RLIMIT_STACK says: 8 MiB on most systems, all of it address
// space, which a few threads at once take from a tight RLIMIT_AS; 64 KiB
// under `ulimit -s 64`, on which fontconfig's set-up overflows. Their work
// (fontconfig's set-up and Qt's font database, the bus probe, reading the
// tips file) takes a few dozen KiB; this leaves it ample room, the checked
// build's larger frames too.
constexpr std::size_t kThreadStack = std::size_t(1) << 20;

// A thread of the program's own, with a stack of kThreadStack whatever the
// limits say. Joined at the latest when it is destroyed.
class Thread
{
public:
    Thread();
    ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // Runs work on a new thread with a stack of stackBytes. Returns false, work not run, where no
    // thread can be had (too little memory, too many threads): the caller
    // then does the work itself. work must not throw.
    bool Start(std::function<void()> work, std::size_t stackBytes = kThreadStack);
    // Waits for the work to end; at once where none was started.
    void Join();
    bool Joinable() const;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

} // namespace platform
