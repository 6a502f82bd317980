// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/WaveOut.h"

#include <chrono>
#include <thread>

namespace kelvaro::audio::testing {

// Polls the done bit every 10 ms for at most `limitMs`.
inline bool WaitDone(const WaveHeader& header, int limitMs) {
    for (int waited = 0; waited < limitMs && !header.IsDone(); waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return header.IsDone();
}

} // namespace kelvaro::audio::testing
