#pragma once

#include "ExtendedBits.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kelvaro::fast {

// The sine of an extended argument, estimated in double precision, with the folded angle that
// the triangle needs. sinl costs a full-precision argument reduction per call; this costs two
// integer multiplications and two short polynomials.
struct AngleEstimate {
    double sine;   // sin x
    double angle;  // arcsin(sin x), in [-pi/2, pi/2]
    double cosine; // cos(angle), >= 0
};

// How far `sine` may lie from sinl(x):  |sine - sinl(x)| <= kSineRelativeError |sine| +
// kSineAbsoluteError.  The argument, with u = 2^-53:
// - Reduction. x = X 2^(e-63) with X its 64-bit significand. X times the 128-bit fixed-point
//   1/(2 pi) (truncated, error < 2^-128) gives the turn fraction F / 2^64; the error is below
//   X 2^(e-63) 2^-128 <= 2^-75 for e <= 52 from the constant plus 2^-64 from the truncation of F,
//   so the angle is off by less than 2 pi 2^-64 < 2^-61.3 rad: absolute, whatever x.
// - F splits into a quadrant and r in [-pi/4, pi/4); r = double(R) * double(2 pi / 2^64) has
//   three roundings, |r - r_exact| <= 3.01 u |r|, which moves sin r by at most 3.35 u |sin r|
//   (|r| <= 1.11 |sin r| there) and cos r by at most 2.36 u |cos r| (cos r >= 0.707).
// - Polynomials. The Taylor series of sin through r^17 and of cos through r^16 leave at most
//   (pi/4)^19 / 19! < 2^-62 |sin r| and (pi/4)^18 / 18! < 2^-58 |cos r|. In Horner form the
//   correction term is at most 0.11 |r| (sin) or 0.31 (cos) with a relative error of at most
//   6 u, plus one rounding of the final sum: below 1.7 u |sin r| and 3.2 u |cos r|.
// - sinl itself is within 2 ulp, 2^-62 |sin x|.
// Together: under 6.6 u |sin x| + 2^-61.3. The constants below allow 2.4 and 2.5 times that.
inline constexpr double kSineRelativeError = 0x1p-49;
inline constexpr double kSineAbsoluteError = 0x1p-60;

namespace detail {

// floor(2^128 / (2 pi)), in two halves.
inline constexpr std::uint64_t kTurnsPerRadianHigh = 0x28be60db9391054aULL;
inline constexpr std::uint64_t kTurnsPerRadianLow = 0x7f09d5f47d4d3770ULL;
inline constexpr double kRadiansPerTurnUnit = 0x1.921fb54442d18p-62; // 2 pi / 2^64
inline constexpr double kHalfPi = 0x1.921fb54442d18p+0;

constexpr double Factorial(int n) {
    return n <= 1 ? 1.0 : n * Factorial(n - 1);
}

} // namespace detail

// sin r and cos r for |r| <= pi/4. Each coefficient is 1/n! rounded once: n! up to 18! is
// exact in a double.
inline double SinPolynomial(double r) {
    const double z = r * r;
    double p = 1 / detail::Factorial(17);
    p = p * z - 1 / detail::Factorial(15);
    p = p * z + 1 / detail::Factorial(13);
    p = p * z - 1 / detail::Factorial(11);
    p = p * z + 1 / detail::Factorial(9);
    p = p * z - 1 / detail::Factorial(7);
    p = p * z + 1 / detail::Factorial(5);
    p = p * z - 1 / detail::Factorial(3);
    return r + r * (z * p);
}

inline double CosPolynomial(double r) {
    const double z = r * r;
    double p = 1 / detail::Factorial(16);
    p = p * z - 1 / detail::Factorial(14);
    p = p * z + 1 / detail::Factorial(12);
    p = p * z - 1 / detail::Factorial(10);
    p = p * z + 1 / detail::Factorial(8);
    p = p * z - 1 / detail::Factorial(6);
    p = p * z + 1 / detail::Factorial(4);
    p = p * z - 1 / detail::Factorial(2);
    return 1 + z * p;
}

// x reduced to r in [-pi/4, pi/4): x = 2 pi n + quadrant pi/2 + r for x >= 0, and -x so for
// x < 0 (negative set).
struct ReducedAngle {
    double r;
    std::uint32_t quadrant;
    bool negative;
};

// Reduces x. Returns false for |x| outside [2^-20, 2^53), where the reduction above does not
// hold (the caller then uses sinl); zero gives r = 0.
inline bool ReduceAngle(ExtendedBits x, ReducedAngle& out) {
    out = {0.0, 0, false};
    if (x.IsZero()) {
        return true;
    }
    const int exponent = x.BiasedExponent() - 16383;
    if (exponent < -20 || exponent > 52 || (x.significand >> 63) == 0) {
        return false;
    }
    using U128 = unsigned __int128;
    const U128 low = static_cast<U128>(x.significand) * detail::kTurnsPerRadianLow;
    const U128 high = static_cast<U128>(x.significand) * detail::kTurnsPerRadianHigh;
    // Bits 64 and up of the 192-bit product; the turn fraction starts at bit 127 - exponent.
    const U128 top = high + (low >> 64);
    const auto turns = static_cast<std::uint64_t>(top >> (63 - exponent));

    const std::uint64_t quadrant = (turns + (std::uint64_t{1} << 61)) >> 62;
    const auto rest = static_cast<std::int64_t>(turns - (quadrant << 62));
    out.r = static_cast<double>(rest) * detail::kRadiansPerTurnUnit;
    out.quadrant = static_cast<std::uint32_t>(quadrant);
    out.negative = x.Negative();
    return true;
}

// The estimate from a reduced angle and the two polynomials of its r.
inline AngleEstimate AssembleAngle(const ReducedAngle& reduced, double sinR, double cosR) {
    // Without branches: the quadrant changes every few samples at high frequencies, too often
    // for a branch to be predicted.
    const bool odd = (reduced.quadrant & 1) != 0;
    const std::uint64_t flip =
        std::uint64_t{((reduced.quadrant >> 1) ^ static_cast<std::uint32_t>(reduced.negative)) & 1}
        << 63;
    const double sine = odd ? cosR : sinR;
    const double angle = odd ? detail::kHalfPi - std::fabs(reduced.r) : reduced.r;
    return {std::bit_cast<double>(std::bit_cast<std::uint64_t>(sine) ^ flip),
            std::bit_cast<double>(std::bit_cast<std::uint64_t>(angle) ^ flip),
            odd ? std::fabs(sinR) : cosR};
}

// Estimates sin x; false where ReduceAngle is.
inline bool EstimateAngle(long double x, AngleEstimate& out) {
    ReducedAngle reduced;
    if (!ReduceAngle(BitsOf(x), reduced)) {
        return false;
    }
    out = AssembleAngle(reduced, SinPolynomial(reduced.r), CosPolynomial(reduced.r));
    return true;
}

// The bound above for an estimate `sine`.
inline double SineError(double sine) {
    return kSineRelativeError * std::fabs(sine) + kSineAbsoluteError;
}

// The triangle's (2/pi) atanl(y / sqrtl(1 - y y)), before its Float48 store, for a 40-bit y with
// |y| < 1, estimated from the angle of its sine: arcsin y = phi + arcsin(delta) with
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
inline constexpr double kArcsineError = 0x1p-48;
inline constexpr double kChainError = 0x1p-60;
inline constexpr double kChainPeakError = 0x1p-64;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Beyond this |delta| the cubic is no longer close enough; it is never reached (see above).
inline constexpr double kLargestDelta = 0x1p-15;

// Estimates the triangle's value for y = Float48(sin x), |y| < 1, from the estimate of sin x:
// the value lies within `error` of `estimate`. False where the cubic would not be close enough.
inline bool EstimateArcsine(const AngleEstimate& angle, double y, double& estimate, double& error) {
    const double root = std::sqrt((1 - y) * (1 + y));
    const double delta = y * angle.cosine - root * angle.sine;
    estimate = (angle.angle + (delta + delta * delta * delta * (1.0 / 6))) * kTwoOverPi;
    error = (kArcsineError + kChainError) * std::fabs(estimate) + kChainPeakError / root;
    return std::fabs(delta) <= kLargestDelta;
}

// The Float48 rounding of a double (40 significant bits, halves away from zero), for values
// whose magnitude lies in the normal range of both types.
inline double RoundToFloat48(double value) {
    constexpr int kDropped = 52 - 39;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t rounded =
        (bits + (std::uint64_t{1} << (kDropped - 1))) & ~((std::uint64_t{1} << kDropped) - 1);
    return std::bit_cast<double>(rounded);
}

// Rounds half to even; exact for |value| < 2^51 in the default rounding mode.
inline double RoundHalfEven(double value) {
    constexpr double kShifter = 0x1.8p52;
    return (value + kShifter) - kShifter;
}

} // namespace kelvaro::fast
