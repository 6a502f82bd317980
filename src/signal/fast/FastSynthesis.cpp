// SPDX-License-Identifier: GPL-3.0-or-later
#include "FastSynthesis.h"

#include "SineEstimate.h"
#include "signal/numeric/Phase.h"
#include "signal/numeric/SampleSteps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace kelvaro {

namespace kernel {

namespace {

constexpr Variant kVariants[] = {
    {"generic", generic::EstimateBlock, [] { return true; }},
#if defined(__x86_64__)
    {"avx2", avx2::EstimateBlock,
     [] { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }},
    {"avx512", avx512::EstimateBlock,
     [] {
         return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") &&
                __builtin_cpu_supports("fma");
     }},
#endif
};

} // namespace

std::span<const Variant> Variants() {
    return kVariants;
}

const Variant& ChooseVariant(std::string_view forced) {
    const Variant* widest = &kVariants[0];
    for (const Variant& variant : kVariants) {
        if (!variant.runsHere()) {
            continue;
        }
        if (variant.name == forced) {
            return variant;
        }
        widest = &variant;
    }
    return *widest;
}

BlockEstimator ChooseEstimator() {
    const char* forced = std::getenv("KELVARO_KERNEL");
    return ChooseVariant(forced != nullptr ? forced : "").estimator;
}

} // namespace kernel

namespace {

// An extended value with a 64-bit significand as two doubles, exactly.
exact::Pair<double> SplitExtended(long double value) {
    const auto hi = static_cast<double>(value);
    return {hi, static_cast<double>(value - hi)};
}

// span / 2N as a double-double: the quotient rounded, and the rest of it from the exact
// remainder of that rounding.
exact::Pair<double> FrequencySlope(const ToneRequest& request) {
    const double span = request.FrequencySpan;
    const double twiceCount = 2.0 * request.SampleCount;
    const double hi = span / twiceCount;
    return {hi, std::fma(-hi, twiceCount, span) / twiceCount};
}

// a b as a double-double: the exact product of the high parts, the cross products rounded, the
// product of the low parts left out; within 2^-105 of a b relative.
exact::Pair<double> Times(exact::Pair<double> a, exact::Pair<double> b) {
    const double hi = a.hi * b.hi;
    const double lo = std::fma(a.hi, b.hi, -hi) + (a.hi * b.lo + a.lo * b.hi);
    const double sum = hi + lo;
    return {sum, lo - (sum - hi)};
}

kernel::Constants ConstantsOf(const ToneRequest& request, long double fullScale) {
    kernel::Constants constants;
    constants.wave = WaveformOf(request.WaveIndex).value();
    // With a span of 0 the frequency is f0 + (m/2N) 0 = f0 exactly, for every m.
    constants.sweep = request.FrequencySpan != 0;
    constants.angularFrequency = static_cast<double>(AngularFrequency(request, 1));
    const exact::Pair<double> twoPi = SplitExtended(kTwoPi);
    constants.angularSlope = Times(FrequencySlope(request), twoPi);
    constants.angularStart = Times({static_cast<double>(request.StartFrequency), 0}, twoPi);
    constants.secondsPerSample = SplitExtended(kSecondsPerSample);
    constants.fullScale = static_cast<double>(fullScale);
    constants.squareHigh = RoundToSample(fullScale * 1);
    constants.squareLow = RoundToSample(fullScale * -1);
    return constants;
}

// The first sample from `i` on that the estimates left open, or `size`: eight outcomes at a time
// while all eight are decided (kDecided is 0), then one by one.
std::size_t NextOpen(const kernel::Block& block, std::size_t i, std::size_t size) {
    static_assert(kernel::kDecided == 0);
    for (; i + 8 <= size; i += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, block.outcomes + i, sizeof eight);
        if (eight != 0) {
            break;
        }
    }
    while (i < size && block.outcomes[i] == kernel::kDecided) {
        ++i;
    }
    return i;
}

} // namespace

SampleGenerator::SampleGenerator(const ToneRequest& request, kernel::BlockEstimator estimator)
    : request_(request), fullScale_(request.LinearAmplitude.ToExtended() * kFullScale),
      constants_(ConstantsOf(request, fullScale_)), estimator_(estimator) {}

std::int16_t SampleGenerator::TriangleSample(const kernel::Block& block, std::size_t i) const {
    const double y =
        !std::isnan(block.storedSines[i])
            ? block.storedSines[i]
            : static_cast<double>(
                  Float48(sinl(static_cast<long double>(block.phases[i]))).ToExtended());
    double t = y;
    if (std::fabs(y) != 1) {
        const exact::AngleEstimate<double> angle{block.sines[i], block.angles[i], block.cosines[i]};
        if (!exact::DecideTriangle(angle, y, t)) {
            t = static_cast<double>(
                TriangleOfSine(Float48(static_cast<long double>(y))).ToExtended());
        }
    }
    // t is the stored value itself, so the last product is the synthesis's own.
    return RoundToSample(fullScale_ * static_cast<long double>(t));
}

SampleGenerator::Fallbacks SampleGenerator::Generate(std::int32_t first,
                                                     std::span<std::int16_t> out,
                                                     std::size_t& written) const {
    Fallbacks fallbacks;
    written = 0;
    kernel::Block block;
    for (std::size_t start = 0; start < out.size(); start += kernel::kBlock) {
        const std::size_t size = std::min(kernel::kBlock, out.size() - start);
        const auto firstOfBlock =
            static_cast<std::int32_t>(static_cast<std::size_t>(first) + start);
        estimator_(constants_, firstOfBlock, block);
        std::copy_n(block.samples, size, out.begin() + static_cast<std::ptrdiff_t>(start));
        // Then the samples that the estimates left open, in order; an error leaves `written`
        // at the one that raised it.
        for (std::size_t i = block.allDecided ? size : NextOpen(block, 0, size); i < size;
             i = NextOpen(block, i + 1, size)) {
            written = start + i;
            if (block.outcomes[i] == kernel::kTriangleSteps) {
                out[start + i] = TriangleSample(block, i);
                ++fallbacks.partial;
            } else {
                const std::int32_t m = firstOfBlock + static_cast<std::int32_t>(i);
                out[start + i] = RoundToSample(SampleValue(request_, fullScale_, m));
                ++fallbacks.whole;
            }
        }
        written = start + size;
    }
    return fallbacks;
}

} // namespace kelvaro
