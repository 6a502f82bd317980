// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Float48.h"
#include "ToneRequest.h"

#include <cstdint>

namespace kelvaro {

// The extended constants of the phase, each the extended value nearest to its quantity.
inline constexpr long double kTwoPi = 0x6.487ed5110b4611a8p+0L;
inline constexpr long double kSecondsPerSample = 0x1.7c6f8c751f176dcep-16L; // 1 / 44100

// The first steps of every sample, in the order and precision of the synthesis. The fast path
// takes a constant tone's w from here, and estimates the rest with bounds on these steps.

// 2 pi (f0 + D m / 2N), before its Float48 store. The instantaneous frequency f0 + D m / N runs
// from f0 to f0 + D for every waveform.
inline long double AngularFrequencyBeforeStore(const ToneRequest& request, std::int32_t m) {
    const long double frequency =
        static_cast<long double>(m) * 0.5L / request.SampleCount * request.FrequencySpan +
        request.StartFrequency;
    return frequency * kTwoPi;
}

// w, the angular frequency stored as a Float48.
inline long double AngularFrequency(const ToneRequest& request, std::int32_t m) {
    return Float48(AngularFrequencyBeforeStore(request, m)).ToExtended();
}

// x = (w m) / 44100.
inline long double PhaseOf(long double angularFrequency, std::int32_t m) {
    return angularFrequency * m * kSecondsPerSample;
}

} // namespace kelvaro
