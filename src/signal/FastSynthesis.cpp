#include "FastSynthesis.h"

#include "FastSine.h"
#include "Phase.h"
#include "Synthesis.h"

#include <algorithm>
#include <cmath>

namespace kelvaro {

namespace {

using fast::AngleEstimate;
using fast::kSineAbsoluteError;
using fast::kSineRelativeError;
using fast::RoundHalfEven;
using fast::RoundToFloat48;

enum WaveIndex : std::int32_t { kSine = 0, kSquare = 1, kTriangle = 2 };

// The bound on the sine estimate, from FastSine.h.
double SineError(double sine) {
    return kSineRelativeError * std::fabs(sine) + kSineAbsoluteError;
}

// The final rounding of v = a b (a an extended value, b known exactly) estimated as a double
// product: |a_double b_double - v| <= (2 + 2^-11) 2^-53 |v|. Allowing 2^-51 |v| covers it.
constexpr double kProductRelativeError = 0x1p-51;

// Every value in [low, high] rounds to the same sample: writes it and returns true.
bool SameSample(double low, double high, std::int16_t& sample) {
    // Clamping beyond the clipping bound changes no sample and keeps the rounding exact.
    constexpr double kBeyondFullScale = 40000;
    low = std::clamp(low, -kBeyondFullScale, kBeyondFullScale);
    high = std::clamp(high, -kBeyondFullScale, kBeyondFullScale);
    const double rounded = RoundHalfEven(low);
    if (rounded != RoundHalfEven(high)) {
        return false;
    }
    sample = static_cast<std::int16_t>(std::clamp(rounded, -32767.0, 32767.0));
    return true;
}

// The sample of v estimated as `value` with at most `error` either side.
bool SampleWithin(double value, double error, std::int16_t& sample) {
    return SameSample(value - error, value + error, sample);
}

// The Float48 that every value in [value - error, value + error] stores as, if there is one.
bool SameFloat48(double value, double error, double& stored) {
    // Far below 1 the bit rounding would meet the double's subnormals; such values never occur
    // away from a zero phase, so the extended steps take them.
    constexpr double kSmallest = 0x1p-100;
    if (std::fabs(value) - error < kSmallest) {
        return false;
    }
    stored = RoundToFloat48(value - error);
    return stored == RoundToFloat48(value + error);
}

// The triangle's t = Float48((2/pi) atanl(y / sqrtl(1 - y y))) for a 40-bit y with |y| < 1,
// estimated from the angle of its sine: arcsin y = phi + arcsin(delta) with
// delta = y cos phi - sqrt(1 - y^2) sin phi, the sine of the difference. As y is sin phi to
// within its Float48 rounding, |arcsin y - phi| < 2^-19.9, so arcsin(delta) = delta + delta^3/6
// to within 2^-78.
//
// The estimate T of (2/pi) arcsin y, with u = 2^-53 and |y| <= (pi/2) |T|:
// - cos phi and sin phi err by at most 3.2 u relative, plus u absolute where phi = pi/2 - |r|
//   was rounded; sqrt((1 - y)(1 + y)) by 2.5 u. The two products and their difference then err
//   by at most 5.2 u |y| + 8.3 u |y| + u 2^-19, which is under 13.6 u |T| after the factor 2/pi.
// - The sum phi + arcsin(delta), the constant 2/pi and the product: 3 u |T|.
// That is 16.6 u |T|; kArcsineError allows 32 u.
//
// The extended steps themselves are not exact either: y y, 1 - y y (exact when y y >= 1/2),
// the root, the quotient and atanl (2 ulp) move the angle by at most 2^-65 / sqrt(1 - y^2) plus
// 2^-62 |T| near the peaks where 1 - y y loses digits, and the constant 1/pi and the last
// product add 2^-63.4 |T|. kChainError and kChainPeakError allow twice that.
constexpr double kArcsineError = 0x1p-48;
constexpr double kChainError = 0x1p-60;
constexpr double kChainPeakError = 0x1p-64;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Beyond this |delta| the cubic is no longer close enough; it is never reached (see above).
constexpr double kLargestDelta = 0x1p-15;

bool EstimateTriangle(const AngleEstimate& angle, double y, double& t) {
    if (std::fabs(y) == 1) {
        t = y;
        return true;
    }
    const double root = std::sqrt((1 - y) * (1 + y));
    const double delta = y * angle.cosine - root * angle.sine;
    if (std::fabs(delta) > kLargestDelta) {
        return false;
    }
    const double estimate = (angle.angle + (delta + delta * delta * delta / 6)) * kTwoOverPi;
    const double error =
        (kArcsineError + kChainError) * std::fabs(estimate) + kChainPeakError / root;
    return SameFloat48(estimate, error, t);
}

} // namespace

SampleGenerator::SampleGenerator(const ToneRequest& request)
    : request_(request), fullScale_(request.LinearAmplitude.ToExtended() * kFullScale),
      fullScaleEstimate_(static_cast<double>(fullScale_)),
      squareHigh_(RoundToSample(fullScale_ * 1)), squareLow_(RoundToSample(fullScale_ * -1)),
      // With a span of 0 the frequency is f0 + (m/2N) 0 = f0 exactly, for every m.
      constantFrequency_(request.FrequencySpan == 0),
      constantAngularFrequency_(AngularFrequency(request, 1)) {}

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

bool SampleGenerator::TriangleSample(const AngleEstimate& angle, long double stored,
                                     std::int16_t& sample, bool& extendedSteps) const {
    // Each of the two Float48 stores that lies too near a rounding boundary is taken from the
    // triangle's own extended steps, and the estimate goes on from there.
    double y = 0;
    if (stored != 0 && !SameFloat48(angle.sine, SineError(angle.sine), y)) {
        y = static_cast<double>(Float48(sinl(stored)).ToExtended());
        extendedSteps = true;
    }
    double t = 0;
    if (y != 0 && !EstimateTriangle(angle, y, t)) {
        t = static_cast<double>(TriangleOfSine(Float48(static_cast<long double>(y))).ToExtended());
        extendedSteps = true;
    }
    const double v = fullScaleEstimate_ * t;
    return SampleWithin(v, kProductRelativeError * std::fabs(v), sample);
}

// Samples go through in blocks, one step of the whole block at a time: the angular
// frequencies, their Float48 stores, the phases, their reduction, the polynomials, and then the
// samples in order. Each step is a loop of independent iterations that the processor overlaps;
// and the bits of an extended value are read long after it was written, where reading them at
// once would stall on every sample.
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
    ExtendedBits arguments[kBlock];
    fast::ReducedAngle reduced[kBlock];
    double r[kBlock];
    double sinR[kBlock];
    double cosR[kBlock];
    bool usable[kBlock];
    for (std::size_t start = 0; start < out.size(); start += kBlock) {
        const std::size_t size = std::min(kBlock, out.size() - start);
        const auto firstOfBlock = static_cast<std::int32_t>(first + start);
        std::fill(usable, usable + size, true);
        if (constantFrequency_) {
            std::fill(angularFrequencies, angularFrequencies + size, constantAngularFrequency_);
        } else {
            for (std::size_t i = 0; i < size; ++i) {
                angularFrequencies[i] = AngularFrequencyBeforeStore(
                    request_, firstOfBlock + static_cast<std::int32_t>(i));
            }
            for (std::size_t i = 0; i < size; ++i) {
                ExtendedBits w = BitsOf(angularFrequencies[i]);
                usable[i] = StoreAsFloat48(w);
                angularFrequencies[i] = ValueOf(w);
            }
        }
        for (std::size_t i = 0; i < size; ++i) {
            phases[i] = PhaseOf(angularFrequencies[i], firstOfBlock + static_cast<std::int32_t>(i));
        }
        for (std::size_t i = 0; i < size; ++i) {
            arguments[i] = BitsOf(phases[i]);
            if constexpr (Wave == kTriangle) {
                usable[i] = usable[i] && StoreAsFloat48(arguments[i]);
            }
            usable[i] = usable[i] && fast::ReduceAngle(arguments[i], reduced[i]);
            r[i] = reduced[i].r;
        }
        for (std::size_t i = 0; i < size; ++i) {
            sinR[i] = fast::SinPolynomial(r[i]);
            cosR[i] = fast::CosPolynomial(r[i]);
        }
        for (std::size_t i = 0; i < size; ++i) {
            std::int16_t sample = 0;
            bool estimated = usable[i];
            bool extendedSteps = false;
            if (estimated) {
                const AngleEstimate angle = fast::AssembleAngle(reduced[i], sinR[i], cosR[i]);
                if constexpr (Wave == kSine) {
                    estimated = SineSample(angle, sample);
                } else if constexpr (Wave == kSquare) {
                    estimated = SquareSample(angle, sample);
                } else {
                    estimated = TriangleSample(angle, ValueOf(arguments[i]), sample, extendedSteps);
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
