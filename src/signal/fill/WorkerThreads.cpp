// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkerThreads.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace kelvaro {

// Starts from the hardware thread count, raised to 1 because the library may report 0; on Linux
// the affinity mask then lowers it, if that can be read.
unsigned WorkerThreads() {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        threads = std::min(threads, static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed))));
    }
#endif
    return threads;
}

} // namespace kelvaro
