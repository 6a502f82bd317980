// SPDX-License-Identifier: GPL-3.0-or-later
#include "IdealSignal.h"

#include "Fade.h"

#include <algorithm>

namespace kelvaro::ideal {

namespace {

// Samples whose fast phases are computed at a time, on the stack.
constexpr std::int64_t kPhaseRun = 256;

// The waveform at a phase, in units of its peak.
template <typename T>
struct Shaped {
    T value;
    T error; // absolute
    bool open;
};

// sin(2 pi f) from the octant: q = round(4 f) and r = f - q / 4 in [-1/8, 1/8] (exact: f and
// q / 4 lie within a factor of two of each other unless q is 0), then sin or cos of 2 pi r,
// whose argument the library reduces no further. The angle 2 pi r (at most pi / 4) is within
// 2 epsilon of itself (the constant and the product round), the slopes of sine and cosine are
// at most 1, and the function adds kFunctionError of a result of at most 1: kSineError beyond
// 2 pi times the phase's error.
template <typename T>
constexpr T kSineError = 4 * Precision<T>::kTwoPi* Precision<T>::kEpsilon + kFunctionError<T>;

template <typename T>
[[gnu::always_inline]] inline T SineOfTurns(T f) {
    const T octant = Precision<T>::Round(4 * f);
    const T angle = Precision<T>::kTwoPi * (f - octant / 4);
    switch (static_cast<int>(octant)) {
    case 1:
        return Precision<T>::Cos(angle);
    case 2:
    case -2:
        return -Precision<T>::Sin(angle);
    case -1:
        return -Precision<T>::Cos(angle);
    default:
        return Precision<T>::Sin(angle);
    }
}

// The triangle (2/pi) arcsin(sin 2 pi f) is piecewise 4 f, 2 - 4 f, -2 - 4 f, of slope 4, each
// one rounding of a result of at most 1 after an exact product. The square is +1 on [0, 1/2]
// (sine is 0 at both ends) and -1 elsewhere, exact away from its edges.
template <typename T>
[[gnu::always_inline]] inline Shaped<T> ShapeOf(Waveform waveform, const Turns<T>& turns) {
    constexpr T kEpsilon = Precision<T>::kEpsilon;
    const T f = turns.fraction;
    switch (waveform) {
    case Waveform::Sine:
        return {SineOfTurns(f), Precision<T>::kTwoPi * turns.error + kSineError<T>, false};
    case Waveform::Triangle: {
        const T quarter = static_cast<T>(0.25);
        const T value = Magnitude(f) <= quarter ? 4 * f : (f > 0 ? 2 - 4 * f : -2 - 4 * f);
        return {value, 4 * turns.error + kEpsilon, false};
    }
    case Waveform::Square:
        break;
    }
    const T half = static_cast<T>(0.5);
    const bool open = Magnitude(f) <= turns.error || half - Magnitude(f) <= turns.error;
    return {(f >= 0 || f == -half) ? static_cast<T>(1) : static_cast<T>(-1), 0, open};
}

} // namespace

// A = FS 10^(L / 20): the level's conversion from the extended type and the quotient L / 20
// round once each, which pow turns into a relative error of 2 ln 10 |L / 20| epsilon; pow adds
// kFunctionError and the product with FS rounds once more.
template <typename Law>
template <typename T>
typename IdealSignal<Law>::template Amplitude<T>
IdealSignal<Law>::AmplitudeOf(const IdealShape& shape) {
    const T level = static_cast<T>(shape.level);
    const T value = static_cast<T>(shape.fullScale) * Precision<T>::Pow10(level / 20);
    const T units = static_cast<T>(4.61) * Magnitude(level / 20) +
                    kFunctionError<T> / Precision<T>::kEpsilon + 1;
    return {value, units};
}

template <typename Law>
IdealSignal<Law>::IdealSignal(const Law& law, const IdealShape& shape)
    : law_(law), shape_(shape), fast_(AmplitudeOf<double>(shape)), quad_(AmplitudeOf<Quad>(shape)) {
}

template <typename Law>
template <typename T>
const typename IdealSignal<Law>::template Amplitude<T>& IdealSignal<Law>::Get() const {
    if constexpr (std::is_same_v<T, Quad>) {
        return quad_;
    } else {
        return fast_;
    }
}

// v = A g w for the fade g and the waveform w: |A g w - exact| <= A (g e_w + |w| e_g) +
// |v| (a + 2) epsilon, the amplitude's relative error a and the two products' roundings; two
// more epsilon of |v| cover the caller's v +- bound.
template <typename Law>
template <typename T>
Estimate<T> IdealSignal<Law>::At(std::int64_t k, const Turns<T>& turns) const {
    return Estimated<T>(k, turns);
}

template <typename Law>
template <typename T>
inline Estimate<T> IdealSignal<Law>::Estimated(std::int64_t k, const Turns<T>& turns) const {
    constexpr T kEpsilon = Precision<T>::kEpsilon;
    const Shaped<T> shaped = ShapeOf<T>(shape_.waveform, turns);
    const Amplitude<T>& amplitude = Get<T>();
    const T fade = FadeOf<T>(k, shape_.count, shape_.fadeSamples);
    const T fadeError = Fades(k, shape_.count, shape_.fadeSamples) ? kFadeError<T> : 0;
    const T value = amplitude.value * fade * shaped.value;
    const T bound = amplitude.value * (fade * shaped.error + Magnitude(shaped.value) * fadeError) +
                    Magnitude(value) * (amplitude.relative + 4) * kEpsilon;
    return {value, bound, shaped.open};
}

template <typename Law>
std::uint64_t IdealSignal<Law>::Write(std::int64_t first, std::int64_t end,
                                      const SampleCoder& coder, std::uint8_t* frames) const {
    std::uint64_t clipped = 0;
    Turns<double> phases[kPhaseRun];
    for (std::int64_t start = first; start < end; start += kPhaseRun) {
        const std::int64_t stop = std::min<std::int64_t>(end, start + kPhaseRun);
        law_.FastPhases(start, stop, phases);
        for (std::int64_t k = start; k < stop; ++k) {
            std::uint8_t* const frame =
                frames + static_cast<std::size_t>(k - first) * coder.FrameBytes();
            bool beyond = false;
            const Estimate<double> fast = Estimated<double>(k, phases[k - start]);
            if (fast.open || !coder.TryWrite(fast.value, fast.bound, frame, beyond)) {
                const Estimate<Quad> slow = At<Quad>(k, law_.template At<Quad>(k));
                if (slow.open || !coder.TryWrite(slow.value, slow.bound, frame, beyond)) {
                    coder.Write(slow.value, frame, beyond);
                }
            }
            clipped += beyond;
        }
    }
    return clipped;
}

template class IdealSignal<TonePhase>;
template class IdealSignal<LogSweepPhase>;
template Estimate<double> IdealSignal<TonePhase>::At<double>(std::int64_t,
                                                             const Turns<double>&) const;
template Estimate<Quad> IdealSignal<TonePhase>::At<Quad>(std::int64_t, const Turns<Quad>&) const;
template Estimate<double> IdealSignal<LogSweepPhase>::At<double>(std::int64_t,
                                                                 const Turns<double>&) const;
template Estimate<Quad> IdealSignal<LogSweepPhase>::At<Quad>(std::int64_t,
                                                             const Turns<Quad>&) const;

} // namespace kelvaro::ideal
