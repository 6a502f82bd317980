// SPDX-License-Identifier: GPL-3.0-or-later
// The bounds that the fast synthesis relies on, checked on the estimates themselves: a bound
// that is too tight shows up here long before it changes a sample. This file is built twice,
// as it is and with the fused multiply-add, whose steps differ (ExactArithmetic.h); that build
// skips its tests where the processor lacks the instructions.

#include "signal/fast/SineEstimate.h"
#include "signal/numeric/Float48.h"
#include "signal/numeric/SampleSteps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace kelvaro {
namespace {

class SineEstimate : public testing::Test {
protected:
    void SetUp() override {
#ifdef __FMA__
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
            GTEST_SKIP() << "this processor has no fused multiply-add";
        }
#endif
    }
};

// Random phases across the range of the longest sweeps, and small ones near zero.
std::vector<long double> Phases(std::size_t count) {
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> magnitude(-20, 44);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::vector<long double> phases;
    for (std::size_t i = 0; i < count; ++i) {
        const long double x = std::ldexp(static_cast<long double>(bits(random) | (1ULL << 63)),
                                         static_cast<int>(std::floor(magnitude(random))) - 63);
        phases.push_back(i % 2 ? x : -x);
    }
    // Multiples of pi / 2 as close as the type allows, where the sine or the cosine vanishes, and
    // phases from 2^-16 to 2^-4 beside the odd ones, near the peaks of the triangle.
    constexpr long double kHalfPi = 0x1.921fb54442d1846ap+0L;
    for (int k = 1; k < 100000; ++k) {
        phases.push_back(k * kHalfPi);
        const long double beside = std::ldexp(1.0L + (k % 1000) / 1000.0L, -4 - k % 13);
        phases.push_back((2 * k - 1) * kHalfPi + (k % 2 ? beside : -beside));
    }
    return phases;
}

// A 64-bit extended value as a double-double, exactly.
exact::Pair<double> Split(long double x) {
    const auto hi = static_cast<double>(x);
    return {hi, static_cast<double>(x - hi)};
}

TEST_F(SineEstimate, StaysWithinItsBoundOfSinl) {
    double worst = 0;
    double worstQuick = 0;
    for (const long double x : Phases(300000)) {
        const auto [hi, lo] = Split(x);
        const auto reference = static_cast<double>(sinl(x));
        // The double of sinl(x) adds up to 2^-54 |sin x| of its own.
        const exact::AngleEstimate<double> angle = exact::EstimateAngle(hi, lo);
        const double bound = exact::SineError(angle.sine) + 0x1p-54 * std::fabs(angle.sine);
        ASSERT_LE(std::fabs(angle.sine - reference), bound) << static_cast<double>(x);
        worst = std::max(worst, std::fabs(angle.sine - reference) / bound);
        // The folded angle, with the sine and its cosine, as the triangle uses them.
        ASSERT_LE(std::fabs(angle.angle), 0x1.921fb54442d19p+0) << static_cast<double>(x);
        ASSERT_LE(fabsl(sinl(angle.angle) - angle.sine), 0x1p-50L) << static_cast<double>(x);
        ASSERT_LE(fabsl(cosl(angle.angle) - angle.cosine), 0x1p-50L) << static_cast<double>(x);

        // The sine alone, from the quick reduction and one polynomial.
        double reductionError = 0;
        const double sine = exact::EstimateSine(hi, lo, reductionError);
        const double quickBound =
            exact::SineError(sine) + reductionError + 0x1p-54 * std::fabs(sine);
        ASSERT_LE(std::fabs(sine - reference), quickBound) << static_cast<double>(x);
        worstQuick = std::max(worstQuick, std::fabs(sine - reference) / quickBound);
    }
    RecordProperty("worst_share_of_bound", std::to_string(worst));
    RecordProperty("worst_share_of_quick_bound", std::to_string(worstQuick));
}

// Where the reduction decides the sign of the sine, it is the sign the square takes, for every
// phase within the given error: none, and four times what the phase's extended steps may err by.
TEST_F(SineEstimate, DecidedSignsAreTheSquaresOwn) {
    std::size_t decided = 0;
    const std::vector<long double> phases = Phases(300000);
    for (const long double x : phases) {
        const auto [hi, lo] = Split(x);
        for (const long double error : {0.0L, fabsl(x) * 0x1p-60L}) {
            double sign = 0;
            if (!exact::DecideSineSign(hi, lo, static_cast<double>(error), sign)) {
                continue;
            }
            ++decided;
            for (const long double phase : {x - error, x, x + error}) {
                ASSERT_EQ(sign, static_cast<double>(SquareValue(Float48(sinl(phase)))))
                    << static_cast<double>(x) << " within " << static_cast<double>(error);
            }
        }
    }
    EXPECT_GT(decided, phases.size() * 2 * 9 / 10);
}

// Where a Float48 store is decided, every value in the interval stores as the type stores it:
// random values and errors, and values just either side of the cells' edges and halves.
TEST_F(SineEstimate, DecidedFloat48StoresMatchTheType) {
    std::mt19937_64 random(48);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_int_distribution<int> exponent(-130, 70);
    std::uniform_int_distribution<int> errorExponent(-20, 0);
    std::size_t decided = 0;
    const auto check = [&](double hi, double lo, double error) {
        double stored = 0;
        if (!exact::DecideFloat48(hi, lo, error, stored)) {
            return;
        }
        ++decided;
        const long double center = static_cast<long double>(hi) + lo;
        for (const long double value : {center - error, center, center + error}) {
            ASSERT_EQ(Float48(value).ToExtended(), stored) << hi << " " << lo << " " << error;
        }
    };
    for (int i = 0; i < 300000; ++i) {
        const double hi = std::ldexp(static_cast<double>(bits(random) >> 11), exponent(random));
        // Errors from far below to about the width of a cell.
        const double error = std::fabs(hi) * std::ldexp(1.0, errorExponent(random) - 41);
        check(i % 2 ? hi : -hi, hi * 0x1p-60 * (i % 3 - 1), error);
        // A half between two cells, and a power of two, approached from either side.
        const double half =
            std::ldexp(static_cast<double>((bits(random) >> 23) | (1ULL << 40) | 1), -40);
        for (const double centre : {half, -half, std::ldexp(1.0, i % 50)}) {
            for (const double offset : {-0x1p-45, -0x1p-52, 0x1p-52, 0x1p-45}) {
                check(centre + centre * offset, 0, std::fabs(centre) * 0x1p-60);
            }
        }
    }
    EXPECT_GT(decided, 1000000u);
}

// Where the triangle's store is decided from the estimates, it is what the extended steps
// store.
TEST_F(SineEstimate, DecidedTriangleStoresMatchTheExtendedSteps) {
    std::size_t decided = 0;
    for (const long double x : Phases(300000)) {
        const long double stored = Float48(x).ToExtended();
        const Float48 y(sinl(stored));
        const long double sine = y.ToExtended();
        if (fabsl(sine) == 1 || sine == 0) {
            continue;
        }
        const exact::AngleEstimate<double> angle =
            exact::EstimateAngle(static_cast<double>(stored), 0.0);
        double value = 0;
        if (exact::DecideTriangle(angle, static_cast<double>(sine), value)) {
            ++decided;
            ASSERT_EQ(value, TriangleOfSine(y).ToExtended()) << static_cast<double>(stored);
        }
    }
    // The random phases; near the multiples of pi / 2 the estimates leave many open.
    EXPECT_GT(decided, 300000u * 9 / 10);
}

// Where the folded angle gives the triangle's stored value, the value lies within its bound of
// what the extended steps store, up to the peaks and beside them.
TEST_F(SineEstimate, FoldedTrianglesStayWithinTheirBound) {
    std::size_t known = 0;
    double worst = 0;
    const std::vector<long double> phases = Phases(300000);
    for (const long double x : phases) {
        const auto stored = static_cast<double>(Float48(x).ToExtended());
        double value = 0;
        double error = 0;
        if (!exact::EstimateFoldedTriangle(stored, value, error)) {
            continue;
        }
        ++known;
        const auto expected =
            static_cast<double>(TriangleOfSine(Float48(sinl(stored))).ToExtended());
        ASSERT_LE(std::fabs(value - expected), error) << stored;
        worst = std::max(worst, std::fabs(value - expected) / error);
    }
    // The random phases; at and beside the peaks many are left to the general estimate.
    EXPECT_GT(known, 300000u * 9 / 10);
    RecordProperty("worst_share_of_bound", std::to_string(worst));
}

} // namespace
} // namespace kelvaro
