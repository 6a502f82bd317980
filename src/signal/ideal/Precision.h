// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The precisions of the ideal signals. The fast path computes a phase in the x87 extended type
// where double precision would not hold it (the exponential sweep), and the rest in double;
// the samples it leaves open are computed again in the 113-bit binary128 type (GCC's
// libquadmath). Code written once as a template on Precision<T> runs in each; every error
// bound is written in units of Precision<T>::kEpsilon, so that the same argument holds for all.
//
// kFunctionError: the library functions used here (sin, cos, exp, expm1, log1p, pow) return
// results within a few units in the last place; glibc's published maxima for double and the
// extended type, and libquadmath's for binary128, are at most 4 such units for these functions
// on x86-64. Every bound below takes 8, twice that.

#include <cmath>
#include <cstdint>

// libquadmath's functions, declared here: its header is GCC's alone, the library serves clang
// as well.
extern "C" {
__float128 sinq(__float128);
__float128 cosq(__float128);
__float128 expm1q(__float128);
__float128 log1pq(__float128);
__float128 powq(__float128, __float128);
__float128 rintq(__float128);
}

namespace kelvaro::ideal {

using Quad = __float128;

template <typename T>
struct Precision;

template <>
struct Precision<long double> {
    static constexpr long double kEpsilon = 0x1p-64L; // half a unit in the last place of 1
    static constexpr long double kTwoPi = 0x6.487ed5110b4611a8p+0L;
    static long double Sin(long double x) { return sinl(x); }
    static long double Cos(long double x) { return cosl(x); }
    static long double Expm1(long double x) { return expm1l(x); }
    static long double Log1p(long double x) { return log1pl(x); }
    static long double Pow10(long double x) { return powl(10.0L, x); }
    // To the nearest integer, halves to even, for |x| < 2^62: adding and taking away
    // 1.5 x 2^63 rounds as nearbyintl does in the default rounding mode, without its saving
    // and restoring of the floating-point environment.
    static long double Round(long double x) {
        constexpr long double kShifter = 0x1.8p63L;
        return (x + kShifter) - kShifter;
    }
};

template <>
struct Precision<Quad> {
    static constexpr Quad kEpsilon = static_cast<Quad>(0x1p-113);
    // 2 pi to 159 bits as a sum of three doubles, rounded once to the 113 bits of the type.
    static constexpr Quad kTwoPi = static_cast<Quad>(0x1.921fb54442d18p+2) +
                                   static_cast<Quad>(0x1.1a62633145c07p-52) +
                                   static_cast<Quad>(-0x1.f1976b7ed8fbcp-108);
    static Quad Sin(Quad x) { return sinq(x); }
    static Quad Cos(Quad x) { return cosq(x); }
    static Quad Expm1(Quad x) { return expm1q(x); }
    static Quad Log1p(Quad x) { return log1pq(x); }
    static Quad Pow10(Quad x) { return powq(10, x); }
    static Quad Round(Quad x) { return rintq(x); }
};

// The fast path after its phase, and the noise, in double precision.
template <>
struct Precision<double> {
    static constexpr double kEpsilon = 0x1p-53;
    static constexpr double kTwoPi = 0x1.921fb54442d18p+2;
    static double Sin(double x) { return std::sin(x); }
    static double Cos(double x) { return std::cos(x); }
    static double Pow10(double x) { return std::pow(10.0, x); }
    // As Round of the extended type, for |x| < 2^51.
    static double Round(double x) {
        constexpr double kShifter = 0x1.8p52;
        return (x + kShifter) - kShifter;
    }
};

template <typename T>
inline constexpr T kFunctionError = 8 * Precision<T>::kEpsilon;

template <typename T>
T Magnitude(T x) {
    return x < 0 ? -x : x;
}

} // namespace kelvaro::ideal
