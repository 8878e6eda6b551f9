// SPDX-License-Identifier: MIT
#pragma once

#include "thread.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace platform {

// Shares out the work on a large tips file, which one core does at well
// under the speed of memory. The threads live only within the call.
//
// Runs work(0) .. work(pieces - 1) on as many threads as the machine has
// cores for, the caller's among them: worker w takes pieces w, w + workers,
// and so on. Without threads to be had, the caller does their share too.
// work must not throw.
template <typename Work>
void RunPieces(int pieces, const Work &work)
{
    if (pieces <= 0)
        return;
    const int workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(pieces)));
    const auto share = [&](int first) {
        for (int k = first; k < pieces; k += workers)
            work(k);
    };
    const std::unique_ptr<Thread[]> threads(new Thread[size_t(workers)]);
    int handedOut = 1;
    while (handedOut < workers
           && threads[handedOut].Start([&share, handedOut] { share(handedOut); }))
        ++handedOut;
    for (int w = handedOut; w < workers; ++w)
        share(w);
    share(0);
    for (int w = 1; w < handedOut; ++w)
        threads[w].Join();
}

} // namespace platform
