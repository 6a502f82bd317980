// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleSteps.h"

#include "Phase.h"
#include "Waveform.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvaro {

std::int32_t SquareValue(Float48 x) {
    return x.ToExtended() >= 0 ? 1 : -1;
}

Float48 TriangleValue(Float48 x) {
    return TriangleOfSine(Float48(sinl(x.ToExtended())));
}

Float48 TriangleOfSine(Float48 y) {
    const long double sine = y.ToExtended();
    if (fabsl(sine) == 1) {
        return y;
    }
    const long double root = sqrtl(1 - sine * sine);
    return Float48(atanl(sine / root) * 2 * kOneOverPi);
}

long double SampleValue(const ToneRequest& request, long double fullScale, std::int32_t m) {
    const long double x = PhaseOf(AngularFrequency(request, m), m);
    const std::optional<Waveform> waveform = WaveformOf(request.WaveIndex);
    if (waveform == Waveform::Sine) {
        return sinl(x) * fullScale;
    }
    if (waveform == Waveform::Square) {
        return fullScale * SquareValue(Float48(sinl(x)));
    }
    return fullScale * TriangleValue(Float48(x)).ToExtended();
}

std::int16_t RoundToSample(long double v) {
    // Values beyond the clipping bound clip whatever their rounding, and below 2^62 adding and
    // taking away 1.5 x 2^63 rounds to the nearest integer, halves to even, as nearbyintl does
    // in the default rounding mode, without its saving and restoring of the floating-point
    // environment.
    constexpr long double kBeyondFullScale = 40000;
    constexpr long double kShifter = 0x1.8p63L;
    const long double clamped = std::clamp(v, -kBeyondFullScale, kBeyondFullScale);
    const long double rounded = (clamped + kShifter) - kShifter;
    return static_cast<std::int16_t>(std::clamp(rounded, -kFullScale, kFullScale));
}

} // namespace kelvaro
