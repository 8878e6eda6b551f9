// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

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
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    int handedOut = 1;
    try {
        for (; handedOut < workers; ++handedOut)
            threads.emplace_back(share, handedOut);
    } catch (const std::system_error &) { }
    for (int w = handedOut; w < workers; ++w)
        share(w);
    share(0);
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace platform
