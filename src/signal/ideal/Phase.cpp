// SPDX-License-Identifier: GPL-3.0-or-later
#include "Phase.h"

#include <algorithm>
#include <cstdint>

namespace kelvaro::ideal {

namespace {
// GCC's and clang's 128-bit integer, outside ISO C++.
__extension__ typedef __int128 Int128;
} // namespace

TonePhase::TonePhase(std::int64_t blockSamples, Hertz startFrequency, Hertz span,
                     std::uint32_t rate)
    : block_(blockSamples), startFrequency_(startFrequency), span_(span),
      denominator_(2 * blockSamples * static_cast<std::int64_t>(rate)) {}

std::int64_t TonePhase::ReducedNumerator(std::int64_t k) const {
    const Int128 m = k % block_ + 1;
    const Int128 numerator = 2 * block_ * startFrequency_ * m + span_ * m * m;
    std::int64_t remainder = static_cast<std::int64_t>(numerator % denominator_);
    if (remainder < 0) {
        remainder += denominator_;
    }
    return 2 * remainder >= denominator_ ? remainder - denominator_ : remainder;
}

// ln(f2 / f1) as log1p of the larger frequency's excess over the smaller one: the quotient
// (one rounding, by at most epsilon of it) enters the logarithm with a factor
// x / ((1 + x) log1p x) < 1, and log1p adds its own error, so the logarithm is within
// epsilon + kFunctionError of its size. Then T rate is exact, and each further operation
// rounds once more.
template <typename T>
LogSweepPhase::Constants<T> LogSweepPhase::ConstantsOf(Hertz from, Hertz to, std::int64_t seconds,
                                                       std::uint32_t rate) {
    const T low = from < to ? from : to;
    const T high = from < to ? to : from;
    const T magnitude = Precision<T>::Log1p((high - low) / low);
    const T logarithm = from < to ? magnitude : -magnitude;
    const T duration = static_cast<T>(seconds);
    return {logarithm / (duration * rate), static_cast<T>(from) * duration / logarithm,
            1 + kFunctionError<T> / Precision<T>::kEpsilon};
}

LogSweepPhase::LogSweepPhase(Hertz from, Hertz to, std::int64_t seconds, std::uint32_t rate)
    : steady_(from == to), from_(from), rate_(rate) {
    if (steady_) {
        return;
    }
    extended_ = ConstantsOf<long double>(from, to, seconds, rate);
    quad_ = ConstantsOf<Quad>(from, to, seconds, rate);
    powers_.reserve(2 * kTableSize + kTopTableSize);
    for (const auto& [size, step] : {std::pair{kTableSize, 1.0L}, std::pair{kTableSize, 0x1p10L},
                                     std::pair{kTopTableSize, 0x1p20L}}) {
        for (std::size_t i = 0; i < size; ++i) {
            powers_.push_back(expl(static_cast<long double>(i) * step * extended_.perSample));
        }
    }
}

// With l the relative error of the logarithm, each exponent i c of the tables is within
// (l + 2) epsilon of itself, which e^x turns into |i c| (l + 2) epsilon, plus expl's
// kFunctionError and the rounding of the product i c: so each power is within
// (|i c| (l + 2) + 9) epsilon, their exponents adding up to |u| = |n c|, and the two products
// add 2 epsilon: e^u is within (|u| (l + 2) + 29) epsilon of itself. Taking 1 away adds
// epsilon of |e^u - 1|; the scale f1 T / ln(f2/f1) is within (l + 1) epsilon and the product
// rounds once. So the phase p is within |scale| e^u (|u| (l + 2) + 29) epsilon +
// |p| (l + 4) epsilon. Its fraction of a turn then rounds to a double, within 2^-54.
//
// One bound serves the whole run: the exact e^u and |p| are monotonic in n (|u| grows with n),
// so their largest values lie at the run's ends, and |u| is largest at its last sample. A
// computed power lies within a relative delta = (|u| (l + 2) + 29) epsilon < 2^-50 of the exact
// one (|u| is at most |ln(f2/f1)| < 1420 for any two doubles), so no computed power passes the
// larger of the ends' by more than a relative 2^-48.9: taking that 2^-40 larger covers it. A
// computed |p| passes the larger of the ends' by at most two of the bounds above, whose share
// (l + 4) epsilon is far below one epsilon of |scale| e^u: the first term takes 30 for 29, which
// also covers the roundings of the bound itself, a few epsilon of it.
void LogSweepPhase::FastPhases(std::int64_t first, std::int64_t end, Turns<double>* out) const {
    if (first >= end) {
        return;
    }
    if (steady_) {
        for (std::int64_t n = first; n < end; ++n) {
            out[n - first] = SteadyAt<double>(n);
        }
        return;
    }
    std::size_t run = SIZE_MAX;
    long double coarse = 0;
    long double power = 0;
    long double phase = 0;
    long double firstPower = 0;
    long double firstPhase = 0;
    for (std::int64_t n = first; n < end; ++n) {
        const auto index = static_cast<std::size_t>(n);
        if (index >> kTableBits != run) {
            run = index >> kTableBits;
            coarse = powers_[kTableSize + (run & (kTableSize - 1))] *
                     powers_[2 * kTableSize + (run >> kTableBits)];
        }
        power = powers_[index & (kTableSize - 1)] * coarse;
        phase = extended_.scale * (power - 1);
        out[n - first].fraction = static_cast<double>(FractionOf(phase));
        if (n == first) {
            firstPower = power;
            firstPhase = phase;
        }
    }
    constexpr long double kEpsilon = Precision<long double>::kEpsilon;
    const long double largestPower = std::max(firstPower, power) * (1 + 0x1p-40L);
    const long double largestPhase = std::max(Magnitude(firstPhase), Magnitude(phase));
    const long double u = Magnitude(static_cast<long double>(end - 1) * extended_.perSample);
    const long double l = extended_.relative;
    const long double error =
        (Magnitude(extended_.scale) * largestPower * (u * (l + 2) + 30) + largestPhase * (l + 4)) *
        kEpsilon;
    const double bound = static_cast<double>(error) + 0x1p-54;
    for (std::int64_t n = first; n < end; ++n) {
        out[n - first].error = bound;
    }
}

// With l the relative error of the logarithm: u = n ln(f2/f1) / (T rate) is within
// (l + 2) epsilon of itself; expm1 passes a relative error of its argument on multiplied by
// u e^u / (e^u - 1) <= 1 + |u| and adds kFunctionError; the scale is within (l + 1) epsilon,
// and the product rounds once. So the phase p is within
// ((1 + |u|)(l + 2) + (l + 1) + 8 + 1) epsilon of |p|; the bound takes (2 + |u|)(l + 2) + 10.
template <>
Turns<Quad> LogSweepPhase::At<Quad>(std::int64_t n) const {
    if (steady_) {
        return SteadyAt<Quad>(n);
    }
    const Quad u = static_cast<Quad>(n) * quad_.perSample;
    const Quad phase = quad_.scale * Precision<Quad>::Expm1(u);
    const Quad units = (2 + Magnitude(u)) * (quad_.relative + 2) + 10;
    return {FractionOf(phase), Magnitude(phase) * units * Precision<Quad>::kEpsilon};
}

} // namespace kelvaro::ideal
