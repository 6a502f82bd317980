// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExactArithmetic.h"
#include "signal/numeric/Waveform.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvaro::kernel {

// Samples go through in blocks: each step of the synthesis runs over a whole block at a time,
// in loops of independent iterations that compile to vector instructions.
inline constexpr std::size_t kBlock = 256;

// What a block needs of the request, in double precision; every value here is exact where it
// stands for an extended or Float48 one.
struct Constants {
    Waveform wave = Waveform::Sine;
    bool sweep = false;
    double angularFrequency = 0; // w of a constant tone (a Float48 value)
    // With 2 pi the extended 2 pi of the synthesis:
    exact::Pair<double> angularSlope{};     // 2 pi span / 2N, to within 2^-104 relative
    exact::Pair<double> angularStart{};     // 2 pi f0, to within 2^-105 relative
    exact::Pair<double> secondsPerSample{}; // the extended 1/44100 of the synthesis, exactly
    double fullScale = 0;                   // the extended amplitude times full scale, rounded
    double squareHigh = 0;                  // the square's samples
    double squareLow = 0;
};

// How a sample of the block came out.
enum Outcome : std::uint8_t {
    kDecided = 0,   // samples[i] is the sample
    kTriangleSteps, // phase and frequency known; the triangle's own extended steps decide
    kExtendedSteps, // the sample needs the whole extended-precision path
};

struct Block {
    std::int16_t samples[kBlock];
    Outcome outcomes[kBlock];
    bool allDecided; // every outcome, also past the end of a short block, is kDecided
    // For kTriangleSteps: the stored phase, the estimate of its sine with the folded angle and
    // its cosine, and the stored sine where the estimate decided it (else NaN).
    double phases[kBlock];
    double sines[kBlock];
    double angles[kBlock];
    double cosines[kBlock];
    double storedSines[kBlock];
};

// Estimates samples first ... first + kBlock - 1 (numbered from 1; those beyond the buffer are
// computed and ignored). One definition per instruction set; the results are the same.
using BlockEstimator = void (*)(const Constants& constants, std::int32_t first, Block& block);

namespace generic {
void EstimateBlock(const Constants& constants, std::int32_t first, Block& block);
}
#if defined(__x86_64__)
namespace avx2 {
void EstimateBlock(const Constants& constants, std::int32_t first, Block& block);
}
namespace avx512 {
void EstimateBlock(const Constants& constants, std::int32_t first, Block& block);
}
#endif

// A definition of the estimator, and whether this processor has the instructions it takes.
struct Variant {
    std::string_view name; // as KELVARO_KERNEL names it: generic, avx2, avx512
    BlockEstimator estimator;
    bool (*runsHere)();
};

// Every definition built for the target, the generic one first, the widest last.
std::span<const Variant> Variants();

// The variant called `forced` where this processor runs it; otherwise (no name, an unknown name
// or a variant this processor lacks) the widest one it runs.
const Variant& ChooseVariant(std::string_view forced);

// The estimator for this processor: ChooseVariant of the environment variable KELVARO_KERNEL,
// which benchmarks and tests set to compare the variants.
BlockEstimator ChooseEstimator();

} // namespace kelvaro::kernel
