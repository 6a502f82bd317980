// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sine of a phase given as a double-double, estimated in double precision with a proven
// bound, and the triangle's arcsine from it: branch-free arithmetic on a double or on a vector
// of doubles; see ExactArithmetic.h for the compilation this needs.

#include "ExactArithmetic.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace kelvaro::exact {

// The largest phase the reduction below takes; larger ones go the extended-precision way.
inline constexpr double kLargestPhase = 0x1p44;

// How far an estimate `sine` of the sine of a phase hi + lo may lie from the sine of that phase
// computed by sinl: |sine - sinl(hi + lo)| <= kSineRelativeError |sine| + kSineAbsoluteError.
// The argument, with u = 2^-53:
// - Reduction to r = hi + lo - k pi/2, k the integer nearest to hi times 2/pi rounded, so that
//   |k - hi 2/pi| <= 1/2 + 2^-8.4 and |r| <= 0.8 for |hi| <= 2^44. pi/2 is taken as
//   P1 + P2 + P3, three doubles, and k P1 and k P2 are split exactly by TwoProduct. hi - (k P1)
//   rounded is exact: for |hi| >= 1 both are multiples of 2^-52 and their difference is under 1;
//   below, k is 0 or +-1 and the difference lies in [1/2, 1) on multiples of 2^-53. The low
//   part of k P1, k P2 and lo are added by TwoSum, exactly; what is rounded (the errors of those
//   sums, each under 2^-53, the low part of k P2, k P3, and the rest of pi/2 beyond P3 times k,
//   under 2^-115) errs by less than 2^-100: r is known as a double-double to within 2^-99.
// - Polynomials. The Taylor series of sin through r^17 and of cos through r^16 leave at most
//   0.8^19 / 19! < 2^-62 |sin r| and 0.8^18 / 18! < 2^-57 |cos r|. In Horner form the
//   correction term is at most 0.11 |r| (sin) or 0.32 (cos) with a relative error of at most
//   6 u, plus one rounding of the final sum: below 1.7 u |sin r| and 3 u |cos r|. The low part
//   of r enters through its first-order term, which leaves out less than 2^-106.
// - sinl itself is within 2 ulp of the sine, 2^-62 |sin x|.
// Together: under 3.2 u |sine| + 2^-98. The constants allow 2.5 times the first and far more
// than the second, which also covers underflow of r^2 for the smallest phases.
inline constexpr double kSineRelativeError = 8 * 0x1p-53;
inline constexpr double kSineAbsoluteError = 0x1p-90;

namespace detail {

inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 = kHalfPi1 + kHalfPi2 + kHalfPi3 + (less than 2^-160).
inline constexpr double kHalfPi1 = 0x1.921fb54442d18p+0;
inline constexpr double kHalfPi2 = 0x1.1a62633145c07p-54;
inline constexpr double kHalfPi3 = -0x1.f1976b7ed8fbcp-110;

consteval double Factorial(int n) {
    return n <= 1 ? 1.0 : n * Factorial(n - 1);
}

// The Taylor coefficients (-1)^(n/2) / n! for n = kHighest, kHighest - 2, ..., kLowest, each
// rounded once: n! up to 18! is exact in a double.
template <int kHighest, int kLowest>
consteval std::array<double, static_cast<std::size_t>((kHighest - kLowest) / 2 + 1)>
TaylorCoefficients() {
    std::array<double, static_cast<std::size_t>((kHighest - kLowest) / 2 + 1)> coefficients{};
    std::size_t i = 0;
    for (int n = kHighest; n >= kLowest; n -= 2, ++i) {
        coefficients[i] = ((n / 2) % 2 ? -1.0 : 1.0) / Factorial(n);
    }
    return coefficients;
}

// The polynomial with these coefficients, highest first, at z, in Horner form.
template <Lanes T, std::size_t kCount>
[[gnu::always_inline]] inline T Horner(T z, const std::array<double, kCount>& coefficients) {
    T p = Splat<T>(coefficients[0]);
    for (std::size_t i = 1; i < kCount; ++i) {
        p = MulAdd(p, z, Splat<T>(coefficients[i]));
    }
    return p;
}

} // namespace detail

// sin r and cos r for |r| <= 0.8.
template <Lanes T>
[[gnu::always_inline]] inline T SinPolynomial(T r) {
    constexpr auto kCoefficients = detail::TaylorCoefficients<17, 3>();
    const T z = r * r;
    return MulAdd(r, z * detail::Horner(z, kCoefficients), r);
}

template <Lanes T>
[[gnu::always_inline]] inline T CosPolynomial(T r) {
    constexpr auto kCoefficients = detail::TaylorCoefficients<16, 2>();
    const T z = r * r;
    return MulAdd(z, detail::Horner(z, kCoefficients), Splat<T>(1));
}

// k, the integer nearest to hi 2/pi rounded, and k mod 4: the sum that rounds it (see
// RoundHalfEven) holds k in the low bits of its significand, in two's complement.
template <Lanes T>
struct Quadrant {
    T k;
    decltype(T{} < T{}) isOdd; // k is odd: sin x = sign cos r, else sign sin r
    T sign;                    // -1 where k mod 4 is 2 or 3, else 1
};

template <Lanes T>
[[gnu::always_inline]] inline Quadrant<T> QuadrantOf(T hi) {
    constexpr double kShifter = 0x1.8p52;
    const T shifted = hi * detail::kTwoOverPi + kShifter;
    const auto bits = std::bit_cast<BitsOf<T>>(shifted);
    return {shifted - kShifter, (bits & 1) != 0, (bits & 2) != 0 ? Splat<T>(-1) : Splat<T>(1)};
}

// The phase hi + lo less the multiple k pi/2 nearest to it, and the quadrant k mod 4. The
// reductions give their quadrant's parts as their own members: the compiler keeps such members
// in registers, where it would copy a nested Quadrant through memory.
template <Lanes T>
struct Reduction {
    T k;
    decltype(T{} < T{}) isOdd;
    T sign;
    Pair<T> r; // hi + lo - k pi/2 to within 2^-99, |r| <= 0.8
};

// Reduces hi + lo, |hi| <= kLargestPhase, |lo| <= 2^-52 |hi|, as argued above.
template <Lanes T>
[[gnu::always_inline]] inline Reduction<T> Reduce(T hi, T lo) {
    using namespace detail;
    const Quadrant<T> quadrant = QuadrantOf(hi);
    const T k = quadrant.k;
    const Pair<T> first = TwoProduct(k, Splat<T>(kHalfPi1));
    const Pair<T> second = TwoProduct(k, Splat<T>(kHalfPi2));
    const Pair<T> minusFirstLow = TwoSum(hi - first.hi, -first.lo);
    const Pair<T> minusSecond = TwoSum(minusFirstLow.hi, -second.hi);
    const Pair<T> withLow = TwoSum(minusSecond.hi, lo);
    const T tail = (minusFirstLow.lo + minusSecond.lo + withLow.lo) - (second.lo + k * kHalfPi3);
    return {k, quadrant.isOdd, quadrant.sign, TwoSum(withLow.hi, tail)};
}

// The same reduction in fewer steps, for uses that can take a relative error: r lies within
// 2^-51.9 |r| + error of the exact hi + lo - k pi/2. With the fused multiply-add, hi - k P1 is
// exact (as above: hi and k P1 lie on the same grid and differ by less than 1); the fused
// subtraction of k P2 and the addition of lo are rounded once each, 2.01 u of the result plus
// 1.01 u |lo|; k P3 and the rest of pi/2 are left out, under 2^-109 |k|. The error also holds
// kSineAbsoluteError, so that sines that small keep the bound they had. Without the fused
// multiply-add, the reduction above, r.lo left out: 2^-53 |r|.
template <Lanes T>
struct QuickReduction {
    T k;
    decltype(T{} < T{}) isOdd;
    T sign;
    T r;
    T error;
};

template <Lanes T>
[[gnu::always_inline]] inline QuickReduction<T> QuickReduce(T hi, T lo) {
#ifdef __FMA__
    const Quadrant<T> quadrant = QuadrantOf(hi);
    const T minusFirst = FusedMulAdd(-quadrant.k, Splat<T>(detail::kHalfPi1), hi);
    const T r = FusedMulAdd(-quadrant.k, Splat<T>(detail::kHalfPi2), minusFirst) + lo;
#else
    const Reduction<T> reduced = Reduce(hi, lo);
    const Quadrant<T> quadrant{reduced.k, reduced.isOdd, reduced.sign};
    const T r = reduced.r.hi;
#endif
    return {quadrant.k, quadrant.isOdd, quadrant.sign, r,
            0x1p-52 * Abs(lo) + 0x1p-108 * Abs(quadrant.k) + Splat<T>(kSineAbsoluteError)};
}

// arcsin(sin x) in [-pi/2, pi/2] from a reduced phase r and its quadrant: r itself, or
// +-(pi/2 - |r|) with pi/2 rounded (2^-54) and the difference rounded (2^-53).
template <Lanes T, typename Mask>
[[gnu::always_inline]] inline T FoldedAngle(T r, Mask isOdd, T sign) {
    return sign * (isOdd ? detail::kHalfPi1 - Abs(r) : r);
}

// The sine of a phase with what the triangle needs of it.
template <Lanes T>
struct AngleEstimate {
    T sine;   // sin x
    T angle;  // arcsin(sin x), in [-pi/2, pi/2]
    T cosine; // cos(angle), >= 0
};

// Estimates the sine of hi + lo, |hi| <= kLargestPhase, |lo| <= 2^-52 |hi|.
template <Lanes T>
[[gnu::always_inline]] inline AngleEstimate<T> EstimateAngle(T hi, T lo) {
    const Reduction<T> reduced = Reduce(hi, lo);
    const Pair<T> r = reduced.r;
    const T sinR = SinPolynomial(r.hi);
    const T cosR = CosPolynomial(r.hi);
    const T sinWhole = MulAdd(r.lo, cosR, sinR);
    const T cosWhole = cosR - r.lo * r.hi;
    const auto isOdd = reduced.isOdd;
    return {reduced.sign * (isOdd ? cosWhole : sinWhole),
            FoldedAngle(r.hi, reduced.isOdd, reduced.sign), isOdd ? Abs(sinWhole) : cosWhole};
}

// The sine alone, from the quick reduction and with one polynomial per lane (both have eight
// coefficients, so each lane runs the Horner steps of the one its quadrant needs), within
// SineError(sine) + error (`error` as QuickReduce gives it) of sinl(hi + lo): the polynomials
// err by 1.7 u |sin r| and 3 u |cos r| (above); the reduction's relative 2^-51.9 |r| moves
// sin r by at most 2.4 u |sin r| (|r| <= 1.12 |sin r| for |r| <= 0.8) and cos r by at most
// 2^-51.9 |r| sin 0.8 <= 1.8 u |cos r|: under 4.8 u of the sine, within kSineRelativeError.
template <Lanes T>
[[gnu::always_inline]] inline T EstimateSine(T hi, T lo, T& error) {
    constexpr auto kSin = detail::TaylorCoefficients<17, 3>();
    constexpr auto kCos = detail::TaylorCoefficients<16, 2>();
    static_assert(kSin.size() == kCos.size());
    const QuickReduction<T> reduced = QuickReduce(hi, lo);
    const auto isOdd = reduced.isOdd;
    const T r = reduced.r;
    const T z = r * r;
    T p = isOdd ? Splat<T>(kCos[0]) : Splat<T>(kSin[0]);
    for (std::size_t i = 1; i < kSin.size(); ++i) {
        p = MulAdd(p, z, isOdd ? Splat<T>(kCos[i]) : Splat<T>(kSin[i]));
    }
    error = reduced.error;
    return reduced.sign * (isOdd ? MulAdd(z, p, Splat<T>(1)) : MulAdd(r, z * p, r));
}

// Whether the sign of sin x (for the extended phase x within `phaseError` of hi + lo) is known
// from the quick reduction alone (true lanes), and which (sign, +-1). Where k is odd, sin x is
// +-cos R for the exact reduced phase R, |R| < 0.81, so cos R > 0.68: known. Where k is even it
// is +-sin R, and R lies within 2^-51.9 |r| + error + phaseError of r: its sign is r's where
// |r| exceeds that. The error holds kSineAbsoluteError, so that sines as small as that stay
// with the estimate and its bound: the Float48 store that the square takes the sign of must
// not underflow. sinl keeps the sign of the sine, being within 2 ulp of it.
template <Lanes T>
[[gnu::always_inline]] inline auto DecideSineSign(T hi, T lo, T phaseError, T& sign) {
    const QuickReduction<T> reduced = QuickReduce(hi, lo);
    const T r = reduced.r;
    sign = reduced.isOdd ? reduced.sign : reduced.sign * (r < 0 ? Splat<T>(-1) : Splat<T>(1));
    return Either(reduced.isOdd, Abs(r) * (1 - 0x1p-51) > reduced.error + phaseError);
}

// The bound above for an estimate `sine`.
template <Lanes T>
[[gnu::always_inline]] inline T SineError(T sine) {
    return kSineRelativeError * Abs(sine) + kSineAbsoluteError;
}

// The triangle's (2/pi) atanl(y / sqrtl(1 - y y)), before its Float48 store, for a 40-bit y with
// 0 < |y| < 1, estimated from the angle of its sine: arcsin y = phi + arcsin(delta) with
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
// Beyond this |delta| the cubic is no longer close enough; it is never reached (see above).
inline constexpr double kLargestDelta = 0x1p-15;

// Estimates the triangle's value for y = Float48(sin x), 0 < |y| < 1, from the estimate of sin x,
// and decides its Float48 store where it can (true lanes; `stored` is the store). False also
// where the cubic would not be close enough.
template <Lanes T>
[[gnu::always_inline]] inline auto DecideTriangle(const AngleEstimate<T>& angle, T y, T& stored) {
    const T root = Sqrt((1 - y) * (1 + y));
    const T delta = y * angle.cosine - root * angle.sine;
    const T estimate =
        (angle.angle + (delta + delta * delta * delta * (1.0 / 6))) * detail::kTwoOverPi;
    const T error = (kArcsineError + kChainError) * Abs(estimate);
    // The distance and the error below the reach, with the peak term kChainPeakError / root
    // multiplied out: the same test, without a division.
    stored = RoundToFloat48(estimate);
    const T distance = Abs(estimate - stored);
    return Both((distance + error) * root + kChainPeakError < Float48Reach(stored) * root,
                Abs(delta) <= kLargestDelta);
}

// The triangle's value from the folded angle phi alone, away from its peaks, for a phase x
// stored as a double: value = (2/pi) phi, with y = Float48(sinl x), t = Float48 of the
// extended (2/pi) atanl(y / sqrtl(1 - y y)) and c a lower bound on cos phi,
// |t - value| <= kFoldedPeakError / c + kFoldedAbsoluteError + kFoldedRelativeError |value|:
// - phi is arcsin(sin x) to within 2^-51.3 (the quick reduction of x, and FoldedAngle); with
//   2/pi rounded and the product rounded, value is (2/pi) phi to within 2^-51.9 + 2^-52 |value|.
// - y lies within 2^-40 + 2^-62 of sin x (the Float48 store of sinl); arcsin moves that by at
//   most its slope 1 / sqrt(1 - xi^2) between them, and with c >= kFoldedSmallestCosine = 2^-14,
//   1 - xi^2 >= c^2 - 2^-38.9 >= c^2 (1 - 2^-10.9): (2/pi) 2^-39.98 / c < 2^-40.6 / c.
// - The extended steps: 2^-60 |T| + 2^-64 / sqrt(1 - y^2) < 2^-60 |T| + 2^-63.9 / c (above).
// - The Float48 store of T: 2^-40 |T|.
// So 2^-40.6 / c + 2^-52 + (2^-40 + 2^-51) |value| (1 + 2^-25); the constants allow more.
// c is 0.69 < cos 0.8 where k is even (phi = +-r, |r| <= 0.8), and 0.88 |r.hi| < sin |r| where
// k is odd (cos phi = sin |r|, sin |r| >= 0.89 |r|, r within 2^-51 of the exact one); c >= 2^-14
// keeps |y| < 1, away from the peaks that the synthesis keeps as they are.
inline constexpr double kFoldedPeakError = 0x1p-40;
inline constexpr double kFoldedAbsoluteError = 0x1p-50;
inline constexpr double kFoldedRelativeError = 0x1.1p-40;
inline constexpr double kFoldedSmallestCosine = 0x1p-14;

// Estimates the triangle's stored value t for the stored phase x, |x| <= kLargestPhase, as above,
// with its bound; false lanes are those near a peak, where the bound does not hold.
// 1 / c is bounded by 1 / 2^e for the power of two 2^e <= c below it, found in c's bits: no
// division.
template <Lanes T>
[[gnu::always_inline]] inline auto EstimateFoldedTriangle(T x, T& value, T& error) {
    constexpr std::uint64_t kExponentBits = 0x7FF0000000000000ULL;
    constexpr std::uint64_t kTwiceOne = 0x7FE0000000000000ULL; // 2^-e has 2046 - (1023 + e)
    const QuickReduction<T> reduced = QuickReduce(x, Splat<T>(0));
    const T cosine = reduced.isOdd ? 0.88 * Abs(reduced.r) : Splat<T>(0.69);
    const T reciprocal =
        std::bit_cast<T>(kTwiceOne - (std::bit_cast<BitsOf<T>>(cosine) & kExponentBits));
    value = FoldedAngle(reduced.r, reduced.isOdd, reduced.sign) * detail::kTwoOverPi;
    error =
        kFoldedPeakError * reciprocal + kFoldedAbsoluteError + kFoldedRelativeError * Abs(value);
    return cosine >= kFoldedSmallestCosine;
}

} // namespace kelvaro::exact
