#include "FastSynthesis.h"

#include "FastSine.h"
#include "Phase.h"
#include "Synthesis.h"

#include <algorithm>
#include <cmath>

namespace kelvaro {

namespace {

using fast::AngleEstimate;
using fast::RoundHalfEven;
using fast::RoundToFloat48;
using fast::SineError;

enum WaveIndex : std::int32_t { kSine = 0, kSquare = 1, kTriangle = 2 };

// The final rounding of v = a b (a an extended value, b known exactly) estimated as a double
// product: |a_double b_double - v| <= (2 + 2^-11) 2^-53 |v|. Allowing 2^-51 |v| covers it.
constexpr double kProductRelativeError = 0x1p-51;

// Every value in [low, high] rounds to the same sample: returns true, and `sample` is it.
inline bool SameSample(double low, double high, std::int16_t& sample) {
    // Clamping beyond the clipping bound changes no sample and keeps the rounding exact.
    constexpr double kBeyondFullScale = 40000;
    low = std::clamp(low, -kBeyondFullScale, kBeyondFullScale);
    high = std::clamp(high, -kBeyondFullScale, kBeyondFullScale);
    const double rounded = RoundHalfEven(low);
    sample = static_cast<std::int16_t>(std::clamp(rounded, -32767.0, 32767.0));
    return rounded == RoundHalfEven(high);
}

// The sample of v estimated as `value` with at most `error` either side.
inline bool SampleWithin(double value, double error, std::int16_t& sample) {
    return SameSample(value - error, value + error, sample);
}

// The Float48 that every value in [value - error, value + error] stores as, if there is one.
bool SameFloat48(double value, double error, double& stored) {
    // Far below 1 the bit rounding would meet the double's subnormals; such values never occur
    // away from a zero phase, so the extended steps take them.
    constexpr double kSmallest = 0x1p-100;
    stored = RoundToFloat48(value - error);
    return (stored == RoundToFloat48(value + error)) & (std::fabs(value) - error >= kSmallest);
}

// The triangle's t for a 40-bit y: y itself at the peaks and at zero, else the Float48 that its
// estimate stores as, if every value within the bound stores the same. Without branches, so
// that a loop of it can use vector instructions.
[[gnu::always_inline]] inline bool EstimateTriangle(const AngleEstimate& angle, double y,
                                                    double& t) {
    double estimate = 0;
    double error = 0;
    const bool close = fast::EstimateArcsine(angle, y, estimate, error);
    double stored = 0;
    const bool decided = SameFloat48(estimate, error, stored);
    const bool exact = (y == 0) | (std::fabs(y) == 1);
    t = exact ? y : stored;
    return exact | (close & decided);
}

// Below 2^24 samples w m is exact in extended precision, and the phase can be had on the integers.
constexpr std::int32_t kIntegerPhasesBelow = 1 << 24;
const fast::ExtendedBits kSecondsPerSampleBits = fast::BitsOf(kSecondsPerSample);

} // namespace

SampleGenerator::SampleGenerator(const ToneRequest& request)
    : request_(request), fullScale_(request.LinearAmplitude.ToExtended() * kFullScale),
      fullScaleEstimate_(static_cast<double>(fullScale_)),
      squareHigh_(RoundToSample(fullScale_ * 1)), squareLow_(RoundToSample(fullScale_ * -1)),
      // With a span of 0 the frequency is f0 + (m/2N) 0 = f0 exactly, for every m.
      constantFrequency_(request.FrequencySpan == 0),
      constantAngularFrequency_(AngularFrequency(request, 1)),
      integerPhases_(request.SampleCount < kIntegerPhasesBelow) {}

bool SampleGenerator::SineSample(const AngleEstimate& angle, std::int16_t& sample) const {
    const double v = angle.sine * fullScaleEstimate_;
    const double error = std::fabs(fullScaleEstimate_) * SineError(angle.sine) +
                         kProductRelativeError * std::fabs(v);
    return SampleWithin(v, error, sample);
}

bool SampleGenerator::SquareSample(const AngleEstimate& angle, std::int16_t& sample) const {
    // Only the sign of the stored sine counts; far from zero it is the sign of the estimate.
    const double error = SineError(angle.sine);
    if (angle.sine > error) {
        sample = squareHigh_;
        return true;
    }
    if (angle.sine < -error) {
        sample = squareLow_;
        return true;
    }
    return false;
}

bool SampleGenerator::TriangleSample(const AngleEstimate& angle, fast::ExtendedBits stored,
                                     bool sineKnown, bool valueKnown, double y, double t,
                                     std::int16_t& sample, bool& extendedSteps) const {
    // Each of the two Float48 stores that the estimates left open is taken from the triangle's
    // own extended steps, and the estimate goes on from there.
    if (stored.IsZero()) {
        t = 0;
    } else {
        if (!sineKnown) {
            y = static_cast<double>(Float48(sinl(fast::ValueOf(stored))).ToExtended());
            valueKnown = EstimateTriangle(angle, y, t);
            extendedSteps = true;
        }
        if (!valueKnown) {
            t = static_cast<double>(
                TriangleOfSine(Float48(static_cast<long double>(y))).ToExtended());
            extendedSteps = true;
        }
    }
    const double v = fullScaleEstimate_ * t;
    return SampleWithin(v, kProductRelativeError * std::fabs(v), sample);
}

// Samples go through in blocks, one step of the whole block at a time: the angular
// frequencies, their Float48 stores, the phases (on the integers where the count allows), their
// reduction, the polynomials, and then the samples in order. Each step is a loop of independent
// iterations that the processor overlaps; and the bits of an extended value are read long after it
// was written, where reading them at once would stall on every sample.
template <int Wave>
SampleGenerator::Fallbacks SampleGenerator::GenerateWave(std::int32_t first,
                                                         std::span<std::int16_t> out,
                                                         std::size_t& written) const {
    using fast::BitsOf;
    using fast::ExtendedBits;
    using fast::StoreAsFloat48;
    using fast::ValueOf;
    constexpr std::size_t kBlock = 256;
    Fallbacks fallbacks;
    written = 0;
    long double angularFrequencies[kBlock];
    long double phases[kBlock];
    ExtendedBits storedFrequencies[kBlock];
    ExtendedBits arguments[kBlock];
    fast::ReducedAngle reduced[kBlock];
    double r[kBlock] = {};
    double sinR[kBlock];
    double cosR[kBlock];
    bool usable[kBlock];
    double sines[kBlock];
    double folded[kBlock];
    double cosines[kBlock];
    bool sineKnown[kBlock];
    bool valueKnown[kBlock];
    double triangleSines[kBlock];
    double triangleValues[kBlock];
    for (std::size_t start = 0; start < out.size(); start += kBlock) {
        const std::size_t size = std::min(kBlock, out.size() - start);
        const auto firstOfBlock = static_cast<std::int32_t>(first + start);
        std::fill(usable, usable + size, true);
        if (constantFrequency_) {
            std::fill(storedFrequencies, storedFrequencies + size,
                      BitsOf(constantAngularFrequency_));
        } else {
            for (std::size_t i = 0; i < size; ++i) {
                angularFrequencies[i] = AngularFrequencyBeforeStore(
                    request_, firstOfBlock + static_cast<std::int32_t>(i));
            }
            for (std::size_t i = 0; i < size; ++i) {
                storedFrequencies[i] = BitsOf(angularFrequencies[i]);
                usable[i] = StoreAsFloat48(storedFrequencies[i]);
            }
        }
        // The phase's own Float48 store for the triangle, then the reduction.
        const auto reduce = [&](std::size_t i) {
            bool fine = usable[i];
            if constexpr (Wave == kTriangle) {
                fine &= StoreAsFloat48(arguments[i]);
            }
            usable[i] = fine & fast::ReduceAngle(arguments[i], reduced[i]);
            r[i] = reduced[i].r;
        };
        if (integerPhases_) {
            for (std::size_t i = 0; i < size; ++i) {
                arguments[i] = fast::MultiplyStoredByCount(
                    storedFrequencies[i], static_cast<std::uint32_t>(firstOfBlock) + i,
                    kSecondsPerSampleBits);
                reduce(i);
            }
        } else {
            for (std::size_t i = 0; i < size; ++i) {
                fast::WriteBits(storedFrequencies[i], angularFrequencies[i]);
            }
            for (std::size_t i = 0; i < size; ++i) {
                phases[i] =
                    PhaseOf(angularFrequencies[i], firstOfBlock + static_cast<std::int32_t>(i));
            }
            for (std::size_t i = 0; i < size; ++i) {
                arguments[i] = BitsOf(phases[i]);
                reduce(i);
            }
        }
        // Over the whole block, also past a last short one: a loop of fixed length that the
        // compiler turns into vector instructions.
        for (std::size_t i = 0; i < kBlock; ++i) {
            sinR[i] = fast::SinPolynomial(r[i]);
            cosR[i] = fast::CosPolynomial(r[i]);
        }
        for (std::size_t i = 0; i < size; ++i) {
            const AngleEstimate angle = fast::AssembleAngle(reduced[i], sinR[i], cosR[i]);
            sines[i] = angle.sine;
            folded[i] = angle.angle;
            cosines[i] = angle.cosine;
        }
        if constexpr (Wave == kTriangle) {
            // Over the whole block (past a short last one on harmless values) and without
            // branches, as the polynomials.
            std::fill(sines + size, sines + kBlock, 0.0);
            std::fill(folded + size, folded + kBlock, 0.0);
            std::fill(cosines + size, cosines + kBlock, 1.0);
            for (std::size_t i = 0; i < kBlock; ++i) {
                sineKnown[i] = SameFloat48(sines[i], SineError(sines[i]), triangleSines[i]);
            }
            for (std::size_t i = 0; i < kBlock; ++i) {
                valueKnown[i] = EstimateTriangle({sines[i], folded[i], cosines[i]},
                                                 triangleSines[i], triangleValues[i]);
            }
        }
        for (std::size_t i = 0; i < size; ++i) {
            std::int16_t sample = 0;
            bool estimated = usable[i];
            bool extendedSteps = false;
            if (estimated) {
                if constexpr (Wave == kSine) {
                    estimated = SineSample({sines[i], folded[i], cosines[i]}, sample);
                } else if constexpr (Wave == kSquare) {
                    // sinl(0) is 0, which stores as zero and counts as positive; an estimate
                    // cannot tell zero from a tiny negative sine.
                    sample = squareHigh_;
                    estimated = arguments[i].IsZero() ||
                                SquareSample({sines[i], folded[i], cosines[i]}, sample);
                } else {
                    // The common case here, the extended steps in TriangleSample.
                    const double v = fullScaleEstimate_ * triangleValues[i];
                    estimated =
                        sineKnown[i] && valueKnown[i] && !arguments[i].IsZero()
                            ? SampleWithin(v, kProductRelativeError * std::fabs(v), sample)
                            : TriangleSample({sines[i], folded[i], cosines[i]}, arguments[i],
                                             sineKnown[i], valueKnown[i], triangleSines[i],
                                             triangleValues[i], sample, extendedSteps);
                }
            }
            if (!estimated) {
                const std::int32_t m = firstOfBlock + static_cast<std::int32_t>(i);
                sample = RoundToSample(SampleValue(request_, fullScale_, m));
                ++fallbacks.whole;
            } else if (extendedSteps) {
                ++fallbacks.partial;
            }
            out[start + i] = sample;
            written = start + i + 1;
        }
    }
    return fallbacks;
}

SampleGenerator::Fallbacks SampleGenerator::Generate(std::int32_t first,
                                                     std::span<std::int16_t> out,
                                                     std::size_t& written) const {
    switch (request_.WaveIndex) {
    case kSine:
        return GenerateWave<kSine>(first, out, written);
    case kSquare:
        return GenerateWave<kSquare>(first, out, written);
    default:
        return GenerateWave<kTriangle>(first, out, written);
    }
}

} // namespace kelvaro
