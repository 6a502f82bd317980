// SPDX-License-Identifier: GPL-3.0-or-later
// The block estimator. This file is compiled once per instruction set, with
// KELVARO_KERNEL_VARIANT naming the namespace of each (see CMakeLists.txt); it works on vectors
// of as many doubles as the instruction set's registers hold.
//
// Each waveform takes the cheapest estimate that decides most of its samples, and only vectors
// with a lane it leaves open take the general estimate of the sine: the square the sign of the
// sine from the reduced phase, the triangle its folded angle, the sine one polynomial a lane.

#include "SampleKernel.h"

#include "SineEstimate.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <limits>
#include <utility>

namespace kelvaro::kernel::KELVARO_KERNEL_VARIANT {

namespace {

#if defined(__AVX512F__)
using Doubles = double __attribute__((vector_size(64)));
#elif defined(__AVX__)
using Doubles = double __attribute__((vector_size(32)));
#else
using Doubles = double __attribute__((vector_size(16)));
#endif
constexpr int kLanes = exact::kLaneCount<Doubles>;
using Ints = std::int32_t __attribute__((vector_size(kLanes * 4)));
using Shorts = std::int16_t __attribute__((vector_size(kLanes * 2)));
using Bytes = std::uint8_t __attribute__((vector_size(kLanes)));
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
// 2^-62.9 (2 pi |m D / 2N| + |E|) of its exact value E. The double-double estimate of E as
// m (2 pi D / 2N) + 2 pi f0 errs by less than 2^-102 (|2 pi m D / 2N| + |2 pi f0|) (the
// constants' 2^-104, a few roundings of low parts), under 2^-101 of the same as
// |2 pi f0| <= |2 pi m D / 2N| + |E|, and the allowance covers both.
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

using Mask = decltype(Doubles{} < Doubles{});

// Whether any lane of the mask holds: one test of the whole register.
[[gnu::always_inline]] inline bool Any(Mask lanes) {
#if defined(__AVX512F__)
    const auto bits = std::bit_cast<__m512i>(lanes);
    return _mm512_test_epi64_mask(bits, bits) != 0;
#elif defined(__AVX__)
    const auto bits = std::bit_cast<__m256i>(lanes);
    return _mm256_testz_si256(bits, bits) == 0;
#elif defined(__SSE2__)
    return _mm_movemask_pd(std::bit_cast<__m128d>(lanes)) != 0;
#else
    bool any = false;
    for (int j = 0; j < kLanes; ++j) {
        any |= lanes[j] != 0;
    }
    return any;
#endif
}

// Max(value, -bound) then Min with bound, lane by lane (for a < b ? a : b and a < b ? b : a):
// the processor's minimum and maximum compare in just this way, in one instruction each where
// the selection would compare and blend. (The AVX-512 ones take a mask of all lanes: the
// unmasked intrinsics trip a false warning of GCC 12 about an undefined source.)
[[gnu::always_inline]] inline Doubles Clamp(Doubles value, Doubles bound) {
#if defined(__AVX512F__)
    const auto v = std::bit_cast<__m512d>(value);
    const auto b = std::bit_cast<__m512d>(bound);
    return std::bit_cast<Doubles>(
        _mm512_maskz_min_pd(0xFF, _mm512_maskz_max_pd(0xFF, v, _mm512_sub_pd(__m512d{}, b)), b));
#elif defined(__AVX__)
    const auto v = std::bit_cast<__m256d>(value);
    const auto b = std::bit_cast<__m256d>(bound);
    return std::bit_cast<Doubles>(_mm256_min_pd(_mm256_max_pd(v, _mm256_sub_pd(__m256d{}, b)), b));
#elif defined(__SSE2__)
    const auto v = std::bit_cast<__m128d>(value);
    const auto b = std::bit_cast<__m128d>(bound);
    return std::bit_cast<Doubles>(_mm_min_pd(_mm_max_pd(v, _mm_sub_pd(__m128d{}, b)), b));
#else
    return exact::Min(exact::Max(value, -bound), bound);
#endif
}

// The sample that every value within `error` of `value` rounds to, in lanes where there is
// one (decided). Clamping beyond the clipping bound changes no sample and keeps the rounding
// exact.
[[gnu::always_inline]] inline Doubles SampleWithin(Doubles value, Doubles error, auto& decided) {
    constexpr double kBeyondFullScale = 40000;
    const Doubles beyond = Splat<Doubles>(kBeyondFullScale);
    const Doubles low = Clamp(value - error, beyond);
    const Doubles high = Clamp(value + error, beyond);
    const Doubles rounded = RoundHalfEven(low);
    decided = rounded == RoundHalfEven(high);
    const Doubles fullScale = Splat<Doubles>(32767);
    return Clamp(rounded, fullScale);
}

// Stores the lanes at `to`, which need not be aligned.
template <typename Vector, typename Element>
[[gnu::always_inline]] inline void Store(const Vector& lanes, Element* to) {
    static_assert(sizeof lanes == kLanes * sizeof *to);
    std::memcpy(to, &lanes, sizeof lanes);
}

// The lowest byte of each lane of small values (a narrowing conversion would take many more
// instructions).
template <std::size_t... kLane>
[[gnu::always_inline]] inline Bytes LowBytes(Mask lanes, std::index_sequence<kLane...>) {
    using AllBytes = std::uint8_t __attribute__((vector_size(sizeof(Mask))));
    const auto bytes = std::bit_cast<AllBytes>(lanes);
    return __builtin_shufflevector(bytes, bytes, (kLane * sizeof(std::int64_t))...);
}

template <typename Vector, typename Element>
[[gnu::always_inline]] inline Vector Load(const Element* from) {
    Vector lanes;
    static_assert(sizeof lanes == kLanes * sizeof *from);
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

// The sine estimate with its bound, out of line: the square needs it in few vectors, and the
// loop that it would otherwise be part of keeps more of its values in registers without it.
[[gnu::noinline, gnu::cold]] Doubles SineWithError(Doubles hi, Doubles lo, Doubles phaseError,
                                                   Doubles& error) {
    Doubles reductionError;
    const Doubles sine = exact::EstimateSine(hi, lo, reductionError);
    error = exact::SineError(sine) + reductionError + phaseError;
    return sine;
}

// The triangle's samples from the folded angle, and the lanes where they are decided.
struct FoldedSamples {
    alignas(64) double samples[kBlock];
    alignas(64) std::int64_t decided[kBlock];
};

// The first steps of every sample, over the whole block: the angular frequency, the phase and
// the estimate of its sine with the bound on its error (for the square, its sign where that is
// known, with no error; for the triangle, the stored phase alone). Lanes whose phase the
// estimates did not decide are cleared in `known`; `zero` marks a zero frequency, whose phase is
// 0 exactly.
template <Waveform kWave>
void EstimatePhases(const Constants& constants, std::int32_t first, Block& block,
                    std::int64_t* known, std::int64_t* zero, double* sineErrors) {
    // A copy, which the stores into the block cannot alias: the compiler keeps its values in
    // registers instead of loading them again after each store.
    const Constants c = constants;
    const Pair<Doubles> slope = Splat(c.angularSlope);
    const Pair<Doubles> start = Splat(c.angularStart);
    const Pair<Doubles> secondsPerSample = Splat(c.secondsPerSample);
    Doubles laneOffsets;
    for (int j = 0; j < kLanes; ++j) {
        laneOffsets[j] = j;
    }
    for (std::size_t i = 0; i < kBlock; i += kLanes) {
        const Doubles m = static_cast<double>(first) + static_cast<double>(i) + laneOffsets;

        // The angular frequency w, stored as a Float48.
        Doubles w = Splat<Doubles>(c.angularFrequency);
        Mask frequencyKnown = w == w;
        if (c.sweep) {
            const Pair<Doubles> offset = TwoProduct(m, slope.hi);
            const Doubles offsetLo = offset.lo + m * slope.lo;
            const Pair<Doubles> angular = TwoSum(offset.hi, start.hi);
            const Doubles angularLo = angular.lo + (offsetLo + start.lo);
            const Doubles error = kFrequencyChainError * (Abs(offset.hi) + Abs(angular.hi));
            frequencyKnown = DecideFloat48(angular.hi, angularLo, error, w);
        }
        const Mask zeroFrequency = frequencyKnown & (w == 0);

        // The phase x = (w m) / 44100; the triangle stores it as a Float48 first.
        const Pair<Doubles> product = TwoProduct(w, m);
        const Pair<Doubles> x = TwoProduct(product.hi, secondsPerSample.hi);
        const Doubles xLo =
            x.lo + (product.hi * secondsPerSample.lo + product.lo * secondsPerSample.hi);
        Doubles phaseHi = x.hi;
        Doubles phaseLo = xLo;
        Doubles phaseError = kPhaseChainError * Abs(x.hi);
        Mask phaseKnown = frequencyKnown;
        if constexpr (kWave == Waveform::Triangle) {
            Doubles stored;
            phaseKnown &= DecideFloat48(x.hi, xLo, phaseError, stored) | zeroFrequency;
            phaseHi = zeroFrequency ? Splat<Doubles>(0) : stored;
            phaseLo = Splat<Doubles>(0);
            phaseError = Splat<Doubles>(0);
        }
        phaseKnown &= Abs(phaseHi) <= exact::kLargestPhase;

        Doubles sine{};
        Doubles sineError = exact::Splat<Doubles>(0);
        if constexpr (kWave == Waveform::Sine) {
            Doubles reductionError;
            sine = exact::EstimateSine(phaseHi, phaseLo, reductionError);
            sineError = exact::SineError(sine) + reductionError + phaseError;
        } else if constexpr (kWave == Waveform::Square) {
            // The sign where the reduction decides it, with no error; else the estimate.
            const Mask signKnown = exact::DecideSineSign(phaseHi, phaseLo, phaseError, sine);
            if (Any(phaseKnown & ~signKnown)) {
                Doubles estimateError;
                const Doubles estimate = SineWithError(phaseHi, phaseLo, phaseError, estimateError);
                sine = signKnown ? sine : estimate;
                sineError = signKnown ? sineError : estimateError;
            }
        } else {
            Store(phaseHi, block.phases + i);
        }
        if constexpr (kWave != Waveform::Triangle) {
            Store(sine, block.sines + i);
            // An error in the phase moves the sine by at most as much.
            Store(sineError, sineErrors + i);
        }
        Store(phaseKnown, known + i);
        Store(zeroFrequency, zero + i);
    }
}

// The triangle's samples from the folded angle of each stored phase, where it decides one;
// EstimateSamples takes the general estimate for vectors with a lane it leaves open. A loop of
// its own: the processor overlaps more of its iterations than it would of the longer loop above.
void FoldTriangle(const Constants& constants, const Block& block, const std::int64_t* known,
                  FoldedSamples& folded) {
    const Constants c = constants; // as in EstimatePhases
    for (std::size_t i = 0; i < kBlock; i += kLanes) {
        Doubles value;
        Doubles error;
        const Mask valueKnown =
            exact::EstimateFoldedTriangle(Load<Doubles>(block.phases + i), value, error);
        const Doubles v = c.fullScale * value;
        Mask rounds;
        const Doubles sample =
            SampleWithin(v, Abs(c.fullScale) * error + kProductRelativeError * Abs(v), rounds);
        Store(sample, folded.samples + i);
        Store(Load<Mask>(known + i) & valueKnown & rounds, folded.decided + i);
    }
}

// The samples from the estimates. A zero frequency gives sin 0 = 0, which the square counts as
// positive and the triangle keeps.
template <Waveform kWave>
void EstimateSamples(const Constants& constants, Block& block, const std::int64_t* known,
                     const std::int64_t* zeros, const double* sineErrors,
                     const FoldedSamples& folded) {
    const Constants c = constants; // as in EstimatePhases
    Mask undecided{};
    for (std::size_t i = 0; i < kBlock; i += kLanes) {
        if constexpr (kWave == Waveform::Triangle) {
            const Mask decided = Load<Mask>(folded.decided + i);
            if (!Any(Load<Mask>(known + i) & ~decided)) {
                static_assert(kDecided == 0 && kExtendedSteps == 2);
                Store(__builtin_convertvector(
                          __builtin_convertvector(Load<Doubles>(folded.samples + i), Ints), Shorts),
                      block.samples + i);
                Store(LowBytes(~decided & 2, std::make_index_sequence<kLanes>()),
                      block.outcomes + i);
                undecided |= ~decided;
                continue;
            }
        }
        const Mask zero = Load<Mask>(zeros + i);
        Doubles sample;
        Mask decided = Load<Mask>(known + i);
        Mask triangleSteps{};
        if constexpr (kWave == Waveform::Sine) {
            const Doubles sine = Load<Doubles>(block.sines + i);
            const Doubles sineError = Load<Doubles>(sineErrors + i);
            const Doubles v = sine * c.fullScale;
            const Doubles error = Abs(c.fullScale) * sineError + kProductRelativeError * Abs(v);
            Mask rounds;
            sample = SampleWithin(v, error, rounds);
            decided &= rounds;
        } else if constexpr (kWave == Waveform::Square) {
            const Doubles sine = Load<Doubles>(block.sines + i);
            const Doubles sineError = Load<Doubles>(sineErrors + i);
            const Mask high = (sine - sineError > 0) | zero;
            const Mask low = sine + sineError < 0;
            sample = high ? Splat<Doubles>(c.squareHigh) : Splat<Doubles>(c.squareLow);
            decided &= high | low;
        } else {
            // The stored phase, whose sine the triangle's own steps take where this leaves it
            // open.
            const exact::AngleEstimate<Doubles> angle =
                exact::EstimateAngle(Load<Doubles>(block.phases + i), Splat<Doubles>(0));
            Store(angle.sine, block.sines + i);
            Store(angle.angle, block.angles + i);
            Store(angle.cosine, block.cosines + i);
            Doubles storedSine;
            const Mask sineKnown = DecideFloat48(angle.sine, Splat<Doubles>(0),
                                                 exact::SineError(angle.sine), storedSine);
            Doubles stored;
            const Mask valueKnown = exact::DecideTriangle(angle, storedSine, stored);
            // The peaks keep their sine.
            const Mask peak = Abs(storedSine) == 1;
            const Doubles t = zero ? Splat<Doubles>(0) : peak ? storedSine : stored;
            const Doubles v = c.fullScale * t;
            Mask rounds;
            sample = SampleWithin(v, kProductRelativeError * Abs(v), rounds);
            const Mask triangleKnown = zero | (sineKnown & (peak | valueKnown));
            // Lanes that the folded angle decided keep its sample.
            const Mask foldedDecided = Load<Mask>(folded.decided + i);
            sample = foldedDecided ? Load<Doubles>(folded.samples + i) : sample;
            triangleSteps = decided & ~triangleKnown & ~foldedDecided;
            decided = foldedDecided | (decided & triangleKnown & rounds);
            const Doubles open = Splat<Doubles>(std::numeric_limits<double>::quiet_NaN());
            Store(sineKnown ? storedSine : open, block.storedSines + i);
        }
        // The masks are -1 or 0 in each lane; triangleSteps lies within ~decided.
        static_assert(kDecided == 0 && kTriangleSteps == 1 && kExtendedSteps == 2);
        const Mask outcome = (~decided & 2) + triangleSteps;
        Store(__builtin_convertvector(__builtin_convertvector(sample, Ints), Shorts),
              block.samples + i);
        Store(LowBytes(outcome, std::make_index_sequence<kLanes>()), block.outcomes + i);
        undecided |= ~decided;
    }
    block.allDecided = true;
    for (int j = 0; j < kLanes; ++j) {
        block.allDecided &= undecided[j] == 0;
    }
}

template <Waveform kWave>
void Estimate(const Constants& constants, std::int32_t first, Block& block) {
    alignas(64) std::int64_t known[kBlock];
    alignas(64) std::int64_t zero[kBlock];
    alignas(64) double sineErrors[kBlock];
    FoldedSamples folded;
    EstimatePhases<kWave>(constants, first, block, known, zero, sineErrors);
    if constexpr (kWave == Waveform::Triangle) {
        FoldTriangle(constants, block, known, folded);
    }
    EstimateSamples<kWave>(constants, block, known, zero, sineErrors, folded);
}

} // namespace

void EstimateBlock(const Constants& constants, std::int32_t first, Block& block) {
    switch (constants.wave) {
    case Waveform::Sine:
        return Estimate<Waveform::Sine>(constants, first, block);
    case Waveform::Square:
        return Estimate<Waveform::Square>(constants, first, block);
    case Waveform::Triangle:
        return Estimate<Waveform::Triangle>(constants, first, block);
    }
}

} // namespace kelvaro::kernel::KELVARO_KERNEL_VARIANT
