#pragma once

#include "Float48.h"
#include "SignalStream.h"
#include "ToneRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kelvaro {

// The extended constants of the synthesis, each the extended value nearest to its quantity.
inline constexpr long double kTwoPi = 0x6.487ed5110b4611a8p+0L;
inline constexpr long double kSecondsPerSample = 0x1.7c6f8c751f176dcep-16L; // 1 / 44100
inline constexpr long double kOneOverPi = 0x5.17cc1b727220a95p-4L;
inline constexpr long double kFullScale = 32767;

// Told of each piece of the signal as soon as it is computed, on the thread that computed it:
// the number of its first sample (from 0) and its bytes, as they go into the stream. Pieces
// arrive in any order, from several threads at once; an error raised here ends the synthesis as
// one of its own would.
using SamplesReady = std::function<void(std::size_t first, std::span<const std::uint8_t> bytes)>;

// Appends request.SampleCount samples to the stream (nothing for a wave index other than 0, 1, 2
// or a count of 0 or less), telling `ready` of them if given. The whole buffer is reserved
// first, so a buffer that cannot be had raises StreamError before any sample is written.
void SynthesizeTone(const ToneRequest& request, SignalStream& stream,
                    const SamplesReady& ready = {});

// The unrounded value of sample number m (1 ... N) of the request's waveform, in extended
// precision, with the Float48 stores of the synthesis. fullScale is A x 32767.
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
