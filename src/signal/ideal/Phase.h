#pragma once

// The phases of the ideal signals, in turns, each reduced to [-1/2, 1/2) with a bound on its
// error, for the fast path (as a double) or in binary128.

#include "Precision.h"
#include "signal/numeric/Units.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvaro::ideal {

template <typename T>
struct Turns {
    T fraction; // the phase less its nearest whole turn, in [-1/2, 1/2]
    T error;    // |fraction - the exact one| is at most this
};

// The window's tones and linear sweeps at any rate: sample k of the signal (from 0) is sample
// number m = k mod B + 1 of a block of B samples, at the phase (f0 + D m / 2B) m / rate turns,
// which the window computes with 1/44100 for 1/rate. Its numerator 2 B f0 m + D m^2 and its
// denominator 2 B rate are integers (below 2^96 and 2^52 for counts below 2^31), so the phase is
// reduced exactly and only the last division rounds.
class TonePhase {
public:
    TonePhase(std::int64_t blockSamples, Hertz startFrequency, Hertz span, std::uint32_t rate);

    template <typename T>
    Turns<T> At(std::int64_t k) const {
        const std::int64_t remainder = ReducedNumerator(k);
        const T fraction = static_cast<T>(remainder) / static_cast<T>(denominator_);
        return {fraction, Magnitude(fraction) * Precision<T>::kEpsilon};
    }

private:
    // The phase's numerator less whole turns, in [-denominator / 2, denominator / 2).
    std::int64_t ReducedNumerator(std::int64_t k) const;

    std::int64_t block_;
    std::int64_t startFrequency_;
    std::int64_t span_;
    std::int64_t denominator_;
};

// The exponential sweep from f1 to f2 over T seconds: sample n (from 0) at the phase
// f1 L (e^(t/L) - 1) turns, t = n / rate, L = T / ln(f2 / f1); for f1 = f2, f1 t. The fast
// path takes e^(t/L) = e^(n c) as the product of three tabled powers e^(a 2^20 c),
// e^(b 2^10 c) and e^(j c), n = a 2^20 + b 2^10 + j (counts below 2^31); binary128 takes
// expm1 itself.
class LogSweepPhase {
public:
    // Both frequencies positive, T positive.
    LogSweepPhase(Hertz from, Hertz to, std::int64_t seconds, std::uint32_t rate);

    template <typename T>
    Turns<T> At(std::int64_t n) const;

private:
    template <typename T>
    struct Constants {
        T perSample; // ln(f2 / f1) / (T rate): t / L of sample 1
        T scale;     // f1 L = f1 T / ln(f2 / f1)
        T relative;  // the relative error of ln(f2 / f1), in units of epsilon
    };
    template <typename T>
    static Constants<T> ConstantsOf(Hertz from, Hertz to, std::int64_t seconds, std::uint32_t rate);
    template <typename T>
    Turns<T> SteadyAt(std::int64_t n) const;

    static constexpr int kTableBits = 10;
    static constexpr std::size_t kTableSize = std::size_t{1} << kTableBits;
    static constexpr std::size_t kTopTableSize = std::size_t{1} << (31 - 2 * kTableBits);

    bool steady_;
    std::int64_t from_;
    std::int64_t rate_;
    Constants<long double> extended_;
    Constants<Quad> quad_;
    // e^(j c), e^(b 2^10 c), e^(a 2^20 c), each within (|its exponent| (l + 2) + 9) epsilon.
    std::vector<long double> powers_;
};

// The phase's fraction of a turn, in [-1/2, 1/2). Taking away the nearest whole number is
// exact: the difference is a multiple of the phase's last place, and no larger than the phase.
template <typename T>
T FractionOf(T phase) {
    T fraction = phase - Precision<T>::Round(phase);
    return fraction == static_cast<T>(0.5) ? -fraction : fraction;
}

template <typename T>
Turns<T> LogSweepPhase::SteadyAt(std::int64_t n) const {
    const std::int64_t remainder = (from_ * n) % rate_;
    const std::int64_t reduced = 2 * remainder >= rate_ ? remainder - rate_ : remainder;
    const T fraction = static_cast<T>(reduced) / static_cast<T>(rate_);
    return {fraction, Magnitude(fraction) * Precision<T>::kEpsilon};
}

// With l the relative error of the logarithm, each exponent i c of the tables is within
// (l + 2) epsilon of itself, which e^x turns into |i c| (l + 2) epsilon, plus expl's
// kFunctionError and the rounding of the product i c: so each power is within
// (|i c| (l + 2) + 9) epsilon, their exponents adding up to |u| = |n c|, and the two products
// add 2 epsilon: e^u is within (|u| (l + 2) + 29) epsilon of itself. Taking 1 away adds
// epsilon of |e^u - 1|; the scale f1 T / ln(f2/f1) is within (l + 1) epsilon and the product
// rounds once. So the phase p is within |scale| e^u (|u| (l + 2) + 29) epsilon +
// |p| (l + 4) epsilon. Its fraction of a turn then rounds to a double, within 2^-54.
template <>
inline Turns<double> LogSweepPhase::At<double>(std::int64_t n) const {
    if (steady_) {
        return SteadyAt<double>(n);
    }
    constexpr long double kEpsilon = Precision<long double>::kEpsilon;
    const auto index = static_cast<std::size_t>(n);
    const long double power = powers_[index & (kTableSize - 1)] *
                              powers_[kTableSize + ((index >> kTableBits) & (kTableSize - 1))] *
                              powers_[2 * kTableSize + (index >> (2 * kTableBits))];
    const long double phase = extended_.scale * (power - 1);
    const long double u = Magnitude(static_cast<long double>(n) * extended_.perSample);
    const long double l = extended_.relative;
    const long double error =
        (Magnitude(extended_.scale) * power * (u * (l + 2) + 29) + Magnitude(phase) * (l + 4)) *
        kEpsilon;
    return {static_cast<double>(FractionOf(phase)), static_cast<double>(error) + 0x1p-54};
}

template <>
Turns<Quad> LogSweepPhase::At<Quad>(std::int64_t n) const;

} // namespace kelvaro::ideal
