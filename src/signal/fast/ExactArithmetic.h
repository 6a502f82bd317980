// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Error-free transformations and roundings in double precision, for a double or for a vector
// of doubles (a GCC vector type, whose lanes each compute the same as a double would). Code
// that uses them must be compiled with -ffp-contract=off: a multiply-add fused where the
// source has none would change the error terms.
//
// Everything here is a template, instantiated by each user for its own lane type: the block
// estimator is compiled once per instruction set, and an inline function shared between such
// files could be linked from the wrong one.

#include <bit>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>

namespace kelvaro::exact {

// A double, or a GCC vector of doubles.
template <typename T>
concept Lanes = std::same_as<T, double> || requires(T v) {
    { v[0] } -> std::convertible_to<double>;
};

// The unsigned integers of the same width: the bits of each lane.
template <std::size_t kBytes>
struct BitsType;
template <>
struct BitsType<8> {
    using type = std::uint64_t;
};
template <>
struct BitsType<16> {
    using type = std::uint64_t __attribute__((vector_size(16)));
};
template <>
struct BitsType<32> {
    using type = std::uint64_t __attribute__((vector_size(32)));
};
template <>
struct BitsType<64> {
    using type = std::uint64_t __attribute__((vector_size(64)));
};
template <typename T>
using BitsOf = typename BitsType<sizeof(T)>::type;

template <Lanes T>
constexpr int kLaneCount = sizeof(T) / sizeof(double);

template <Lanes T>
[[gnu::always_inline]] inline T Splat(double value) {
    if constexpr (std::same_as<T, double>) {
        return value;
    } else {
        return T{} + value;
    }
}

template <Lanes T>
[[gnu::always_inline]] inline T Abs(T value) {
    return std::bit_cast<T>(std::bit_cast<BitsOf<T>>(value) & ~(std::uint64_t{1} << 63));
}

template <Lanes T>
[[gnu::always_inline]] inline T Min(T a, T b) {
    return a < b ? a : b;
}

template <Lanes T>
[[gnu::always_inline]] inline T Max(T a, T b) {
    return a < b ? b : a;
}

// Both masks hold, lane by lane (bools for a double).
template <typename Mask>
[[gnu::always_inline]] inline Mask Both(Mask a, Mask b) {
    if constexpr (std::same_as<Mask, bool>) {
        return a && b;
    } else {
        return a & b;
    }
}

// Either mask holds, lane by lane.
template <typename Mask>
[[gnu::always_inline]] inline Mask Either(Mask a, Mask b) {
    if constexpr (std::same_as<Mask, bool>) {
        return a || b;
    } else {
        return a | b;
    }
}

// Lane by lane: the compiler turns these loops into single vector instructions.
template <Lanes T>
[[gnu::always_inline]] inline T Sqrt(T value) {
    if constexpr (std::same_as<T, double>) {
        return std::sqrt(value);
    } else {
        T root;
        for (int i = 0; i < kLaneCount<T>; ++i) {
            root[i] = std::sqrt(value[i]);
        }
        return root;
    }
}

#ifdef __FMA__
template <Lanes T>
[[gnu::always_inline]] inline T FusedMulAdd(T a, T b, T c) {
    if constexpr (std::same_as<T, double>) {
        return std::fma(a, b, c);
    } else {
        T result;
        for (int i = 0; i < kLaneCount<T>; ++i) {
            result[i] = std::fma(a[i], b[i], c[i]);
        }
        return result;
    }
}
#endif

// A value as an unevaluated sum hi + lo.
template <Lanes T>
struct Pair {
    T hi;
    T lo;
};

// a + b exactly, for any a and b (no order of magnitudes needed).
template <Lanes T>
[[gnu::always_inline]] inline Pair<T> TwoSum(T a, T b) {
    const T sum = a + b;
    const T bPart = sum - a;
    const T aPart = sum - bPart;
    return {sum, (a - aPart) + (b - bPart)};
}

// a b exactly (barring overflow and underflow): with the fused multiply-add where the processor
// has one, else by Dekker's splitting of each factor into two 26-bit halves.
template <Lanes T>
[[gnu::always_inline]] inline Pair<T> TwoProduct(T a, T b) {
    const T product = a * b;
#ifdef __FMA__
    return {product, FusedMulAdd(a, b, -product)};
#else
    constexpr double kSplitter = 0x1p27 + 1;
    const T aScaled = kSplitter * a;
    const T aHigh = aScaled - (aScaled - a);
    const T aLow = a - aHigh;
    const T bScaled = kSplitter * b;
    const T bHigh = bScaled - (bScaled - b);
    const T bLow = b - bHigh;
    return {product, ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow};
#endif
}

// a b + c, fused where the processor can (one rounding), else two roundings. Only for
// polynomials whose error bound allows either.
template <Lanes T>
[[gnu::always_inline]] inline T MulAdd(T a, T b, T c) {
#ifdef __FMA__
    return FusedMulAdd(a, b, c);
#else
    return a * b + c;
#endif
}

// Rounds to the nearest integer, halves to even; exact for |value| < 2^51 in the default
// rounding mode.
template <Lanes T>
[[gnu::always_inline]] inline T RoundHalfEven(T value) {
    constexpr double kShifter = 0x1.8p52;
    return (value + kShifter) - kShifter;
}

// The Float48 rounding of a double (40 significant bits, halves away from zero), for values
// whose magnitude lies in the normal range of both types.
template <Lanes T>
[[gnu::always_inline]] inline T RoundToFloat48(T value) {
    constexpr int kDropped = 52 - 39;
    const auto bits = std::bit_cast<BitsOf<T>>(value);
    return std::bit_cast<T>((bits + (std::uint64_t{1} << (kDropped - 1))) &
                            ~((std::uint64_t{1} << kDropped) - 1));
}

// How far the Float48 cell of a stored value c reaches to either side of it, at least: with
// 2^e <= |c| < 2^(e+1), 2^(e-40), except below a power of two, where the cell reaches half that;
// less a share of 2^-20 for the roundings of the comparisons made with it. Zero for magnitudes
// under 2^-100, which leaves them undecided: far from the values that occur, and near the
// types' small ends.
template <Lanes T>
[[gnu::always_inline]] inline T Float48Reach(T stored) {
    constexpr double kSmallest = 0x1p-100;
    constexpr std::uint64_t kExponentBits = 0x7FF0000000000000ULL;
    const T magnitude = Abs(stored);
    const T power = std::bit_cast<T>(std::bit_cast<BitsOf<T>>(stored) & kExponentBits);
    // One product: power times a power of two is exact, so the share may go into the constant.
    const T reach =
        power * (magnitude == power ? 0x1p-41 * (1 - 0x1p-20) : 0x1p-40 * (1 - 0x1p-20));
    return magnitude >= kSmallest ? reach : Splat<T>(0);
}

// Whether every value within `error` of hi + lo stores as the same Float48 (true lanes), and
// which one. The candidate is hi's own rounding; the distance to it, (hi - candidate) + lo, is
// exact up to one rounding, since hi - candidate has at most 13 significant bits.
template <Lanes T>
[[gnu::always_inline]] inline auto DecideFloat48(T hi, T lo, T error, T& stored) {
    stored = RoundToFloat48(hi);
    return Abs((hi - stored) + lo) + error < Float48Reach(stored);
}

} // namespace kelvaro::exact
