// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clipping.h"

#include "signal/numeric/SampleSteps.h"

#include <cmath>
#include <cstring>

namespace kelvaro::render {

namespace {

// The largest factor by which a waveform's value passes the amplitude: the sine (sinl) and the
// square (+-1) never pass 1; the triangle is a Float48 of (2 / pi) arcsin y, within a relative
// 2^-39 of a value of at most 1, and its product with the amplitude adds 2^-64. 2^-30 covers both
// many times over.
constexpr long double kLargestWaveValue = 1 + 0x1p-30L;

// The first magnitude that rounds beyond full scale (a half rounds to the even 32768).
constexpr long double kClippedFrom = kFullScale + 0.5L;

} // namespace

std::uint64_t ClippedSamples(const ToneRequest& request, std::span<const std::uint8_t> bytes,
                             std::size_t first) {
    const long double fullScale = request.LinearAmplitude.ToExtended() * kFullScale;
    if (std::fabs(fullScale) * kLargestWaveValue < kClippedFrom) {
        return 0;
    }
    // Only a sample at full scale can be a clipped one: its value is computed again to tell.
    std::uint64_t clipped = 0;
    for (std::size_t i = 0; 2 * i + 1 < bytes.size(); ++i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + 2 * i, sizeof sample);
        if (sample != 32767 && sample != -32767) {
            continue;
        }
        const auto m = static_cast<std::int32_t>(first + i + 1);
        if (std::fabs(SampleValue(request, fullScale, m)) >= kClippedFrom) {
            ++clipped;
        }
    }
    return clipped;
}

} // namespace kelvaro::render
