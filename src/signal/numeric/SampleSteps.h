// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Float48.h"
#include "ToneRequest.h"

#include <cstdint>

namespace kelvaro {

// The plain steps of a sample in extended precision, as the synthesis takes them one by one.

inline constexpr long double kOneOverPi = 0x5.17cc1b727220a95p-4L;
inline constexpr long double kFullScale = 32767;

// The unrounded value of sample number m (1 ... N) of the request's waveform, in extended
// precision, with the Float48 stores of the synthesis. fullScale is A x 32767. The request's
// waveform index is 0, 1 or 2.
long double SampleValue(const ToneRequest& request, long double fullScale, std::int32_t m);

// v rounded half to even and clipped to the 16-bit range of a sample, +-32767.
std::int16_t RoundToSample(long double v);

// +1 for x >= 0, -1 below.
std::int32_t SquareValue(Float48 x);

// (2 / pi) arcsin(sin x): a triangle of peak 1 in phase with the sine.
Float48 TriangleValue(Float48 x);

// The steps of TriangleValue after its sine: (2 / pi) arcsin y for y = Float48(sin x).
Float48 TriangleOfSine(Float48 y);

} // namespace kelvaro
