// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace platform {

// Whether the process's limits on memory (RLIMIT_AS, RLIMIT_DATA: `ulimit
// -v`, `ulimit -d`) leave room for `bytes` more of it: room is taken, as a
// mapping that touches no page, and given back. True where neither limit is
// set, and where the system has no such limits.
bool RoomForMore(std::size_t bytes);

// Whether a limit on memory is set. Under one, a thread's arena of
// malloc's (64 MiB of address space each) and a thread's stack of
// RLIMIT_STACK's size count in full; this makes both small for the threads
// started from now on, Qt's own among them, so that what room there is goes
// to the work. Returns whether it did.
bool SpareMemoryUnderLimits();

// Whether the main thread's stack may grow to `bytes` (RLIMIT_STACK,
// `ulimit -s`). True where there is no such limit.
bool MainStackHolds(std::size_t bytes);

} // namespace platform
