// SPDX-License-Identifier: GPL-3.0-or-later
#include "Chunks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvaro::ideal {

// Hands out chunk numbers from one shared counter to the helpers and the calling thread, so a
// thread that finishes early takes the next chunk instead of waiting on a fixed share.
void ForEachChunk(std::size_t chunks, unsigned threads,
                  const std::function<void(std::size_t chunk)>& work) {
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    std::mutex errorMutex;
    std::exception_ptr error;
    const auto run = [&] {
        for (std::size_t chunk = next++; chunk < chunks && !failed; chunk = next++) {
            try {
                work(chunk);
            } catch (...) {
                // Several chunks can fail at once: the first to take the lock stores its
                // exception, and later ones are dropped.
                const std::lock_guard lock(errorMutex);
                if (!error) {
                    error = std::current_exception();
                }
                failed = true;
            }
        }
    };
    {
        // For 8 threads and 3 chunks, 2 helpers join the caller; for 0 threads or 0 chunks, none.
        const std::size_t helperCount =
            std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(chunks, 1)) - 1;
        // The helpers join as this block ends, so error can be read below without the lock.
        std::vector<std::jthread> helpers;
        helpers.reserve(helperCount);
        for (std::size_t i = 0; i < helperCount; ++i) {
            try {
                helpers.emplace_back(run);
            } catch (const std::system_error&) {
                // The machine gives no more threads: the ones running share the work.
                break;
            }
        }
        run();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace kelvaro::ideal
