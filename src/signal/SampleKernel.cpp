// The block estimator. This file is compiled once per instruction set, with
// KELVARO_KERNEL_VARIANT naming the namespace of each (see CMakeLists.txt); it works on vectors
// of as many doubles as the instruction set's registers hold.

#include "SampleKernel.h"

#include "SineEstimate.h"

namespace kelvaro::kernel::KELVARO_KERNEL_VARIANT {

namespace {

#ifdef __AVX__
using Doubles = double __attribute__((vector_size(32)));
#else
using Doubles = double __attribute__((vector_size(16)));
#endif
constexpr int kLanes = exact::kLaneCount<Doubles>;
static_assert(kBlock % kLanes == 0);

using exact::Abs;
using exact::DecideFloat48;
using exact::Pair;
using exact::RoundHalfEven;
using exact::Splat;
using exact::TwoProduct;
using exact::TwoSum;

// The extended chain of the angular frequency, e = (((m / 2) / N) D + f0) 2 pi, has four
// roundings to 64 bits, each of at most 2^-64 relative: e lies within
// 2^-62.9 (2 pi |m D / 2N| + |E|) of its exact value E. The double-double estimate of E errs by
// less than 2^-100 of the same, and the allowance covers both.
constexpr double kFrequencyChainError = 0x1p-62;
// The phase x = ((w m) 1/44100) has two roundings to 64 bits (the first exact below 2^24
// samples): x lies within 2^-62.99 |X| of the exact X = w m / 44100, and the double-double
// estimate errs by less than 2^-104 |X|.
constexpr double kPhaseChainError = 0x1p-62;
// The last product v = a b (a the extended amplitude, b known exactly) estimated as a double
// product: |a_double b - v| <= (2 + 2^-11) 2^-53 |v|.
constexpr double kProductRelativeError = 0x1p-51;

[[gnu::always_inline]] inline Pair<Doubles> Splat(const exact::Pair<double>& pair) {
    return {Splat<Doubles>(pair.hi), Splat<Doubles>(pair.lo)};
}

// The sample that every value within `error` of `value` rounds to, in lanes where there is
// one (decided). Clamping beyond the clipping bound changes no sample and keeps the rounding
// exact.
[[gnu::always_inline]] inline Doubles SampleWithin(Doubles value, Doubles error, auto& decided) {
    constexpr double kBeyondFullScale = 40000;
    const Doubles beyond = Splat<Doubles>(kBeyondFullScale);
    const Doubles low = exact::Min(exact::Max(value - error, -beyond), beyond);
    const Doubles high = exact::Min(exact::Max(value + error, -beyond), beyond);
    const Doubles rounded = RoundHalfEven(low);
    decided = rounded == RoundHalfEven(high);
    const Doubles fullScale = Splat<Doubles>(32767);
    return exact::Min(exact::Max(rounded, -fullScale), fullScale);
}

template <Wave kWave>
void Estimate(const Constants& c, std::int32_t first, Block& block) {
    const Pair<Doubles> slope = Splat(c.frequencySlope);
    const Pair<Doubles> twoPi = Splat(c.twoPi);
    const Pair<Doubles> secondsPerSample = Splat(c.secondsPerSample);
    Doubles laneOffsets;
    for (int j = 0; j < kLanes; ++j) {
        laneOffsets[j] = j;
    }
    for (std::size_t i = 0; i < kBlock; i += kLanes) {
        const Doubles m = static_cast<double>(first) + static_cast<double>(i) + laneOffsets;

        // The angular frequency w, stored as a Float48.
        Doubles w = Splat<Doubles>(c.angularFrequency);
        auto known = w == w;
        if (c.sweep) {
            const Pair<Doubles> offset = TwoProduct(m, slope.hi);
            const Doubles offsetLo = offset.lo + m * slope.lo;
            const Pair<Doubles> frequency = TwoSum(offset.hi, Splat<Doubles>(c.startFrequency));
            const Doubles frequencyLo = frequency.lo + offsetLo;
            const Pair<Doubles> angular = TwoProduct(frequency.hi, twoPi.hi);
            const Doubles angularLo =
                angular.lo + (frequency.hi * twoPi.lo + frequencyLo * twoPi.hi);
            const Doubles error =
                kFrequencyChainError * (twoPi.hi * Abs(offset.hi) + Abs(angular.hi));
            known = DecideFloat48(angular.hi, angularLo, error, w);
        }
        // A zero frequency gives the phase 0 exactly: sin 0 = 0, which the square counts as
        // positive and the triangle keeps.
        const auto zero = known & (w == 0);

        // The phase x = (w m) / 44100; the triangle stores it as a Float48 first.
        const Pair<Doubles> product = TwoProduct(w, m);
        const Pair<Doubles> x = TwoProduct(product.hi, secondsPerSample.hi);
        const Doubles xLo =
            x.lo + (product.hi * secondsPerSample.lo + product.lo * secondsPerSample.hi);
        Doubles phaseHi = x.hi;
        Doubles phaseLo = xLo;
        Doubles phaseError = kPhaseChainError * Abs(x.hi);
        if constexpr (kWave == kTriangle) {
            Doubles stored;
            known &= DecideFloat48(x.hi, xLo, phaseError, stored) | zero;
            phaseHi = zero ? Splat<Doubles>(0) : stored;
            phaseLo = Splat<Doubles>(0);
            phaseError = Splat<Doubles>(0);
        }
        known &= Abs(phaseHi) <= exact::kLargestPhase;

        const exact::AngleEstimate<Doubles> angle = exact::EstimateAngle(phaseHi, phaseLo);
        // An error in the phase moves the sine by at most as much.
        const Doubles sineError = exact::SineError(angle.sine) + phaseError;

        Doubles sample;
        auto decided = known;
        decltype(known) triangleSteps{};
        if constexpr (kWave == kSine) {
            const Doubles v = angle.sine * c.fullScale;
            const Doubles error = Abs(c.fullScale) * sineError + kProductRelativeError * Abs(v);
            decltype(decided) rounds;
            sample = SampleWithin(v, error, rounds);
            decided &= rounds;
        } else if constexpr (kWave == kSquare) {
            const auto high = (angle.sine - sineError > 0) | zero;
            const auto low = angle.sine + sineError < 0;
            sample = high ? Splat<Doubles>(c.squareHigh) : Splat<Doubles>(c.squareLow);
            decided &= high | low;
        } else {
            Doubles storedSine;
            const auto sineKnown =
                DecideFloat48(angle.sine, Splat<Doubles>(0), sineError, storedSine);
            Doubles estimate;
            Doubles error;
            const auto close = exact::EstimateArcsine(angle, storedSine, estimate, error);
            Doubles stored;
            const auto valueKnown =
                close & DecideFloat48(estimate, Splat<Doubles>(0), error, stored);
            // The peaks keep their sine.
            const auto peak = Abs(storedSine) == 1;
            const Doubles t = zero ? Splat<Doubles>(0) : peak ? storedSine : stored;
            const Doubles v = c.fullScale * t;
            decltype(decided) rounds;
            sample = SampleWithin(v, kProductRelativeError * Abs(v), rounds);
            const auto triangleKnown = zero | (sineKnown & (peak | valueKnown));
            triangleSteps = known & ~triangleKnown;
            decided &= triangleKnown & rounds;
            for (int j = 0; j < kLanes; ++j) {
                block.phases[i + j] = phaseHi[j];
                block.sines[i + j] = angle.sine[j];
                block.angles[i + j] = angle.angle[j];
                block.cosines[i + j] = angle.cosine[j];
                block.storedSines[i + j] = storedSine[j];
                block.sineKnown[i + j] = sineKnown[j] != 0;
            }
        }
        for (int j = 0; j < kLanes; ++j) {
            block.samples[i + j] = static_cast<std::int16_t>(static_cast<std::int32_t>(sample[j]));
            block.outcomes[i + j] = decided[j]         ? kDecided
                                    : triangleSteps[j] ? kTriangleSteps
                                                       : kExtendedSteps;
        }
    }
}

} // namespace

void EstimateBlock(const Constants& constants, std::int32_t first, Block& block) {
    switch (constants.wave) {
    case kSine:
        return Estimate<kSine>(constants, first, block);
    case kSquare:
        return Estimate<kSquare>(constants, first, block);
    case kTriangle:
        return Estimate<kTriangle>(constants, first, block);
    }
}

} // namespace kelvaro::kernel::KELVARO_KERNEL_VARIANT
