// SPDX-License-Identifier: GPL-3.0-or-later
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

    // The fast path's phases of samples first ... end - 1, into `out`.
    void FastPhases(std::int64_t first, std::int64_t end, Turns<double>* out) const {
        for (std::int64_t k = first; k < end; ++k) {
            out[k - first] = At<double>(k);
        }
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
// path takes e^(t/L) = e^(n c) as the product of three tabled powers e^(j c) and
// e^(b 2^10 c) e^(a 2^20 c), n = a 2^20 + b 2^10 + j (counts below 2^31), the second product
// shared by each run of 2^10 samples; binary128 takes expm1 itself.
class LogSweepPhase {
public:
    // Both frequencies positive, T positive.
    LogSweepPhase(Hertz from, Hertz to, std::int64_t seconds, std::uint32_t rate);

    // The phase of sample n; in binary128 only (the fast path takes its phases in runs).
    template <typename T>
    Turns<T> At(std::int64_t n) const;

    // The fast path's phases of samples first ... end - 1 (n >= 0), into `out`, in the
    // extended type rounded to double, all with the bound of the run.
    void FastPhases(std::int64_t first, std::int64_t end, Turns<double>* out) const;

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

template <>
Turns<Quad> LogSweepPhase::At<Quad>(std::int64_t n) const;

} // namespace kelvaro::ideal
