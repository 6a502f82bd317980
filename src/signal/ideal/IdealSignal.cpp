#include "IdealSignal.h"

namespace kelvaro::ideal {

namespace {

// The waveform at a phase, in units of its peak.
template <typename T>
struct Shaped {
    T value;
    T error; // absolute
    bool open;
};

// sin(2 pi f): the product 2 pi f (|2 pi f| <= pi) is within (1 + 1) epsilon of itself (the
// constant and the product round), so it is within 2 pi (e + 2 epsilon) of the exact angle for
// a phase error e; sine's slope is at most 1, and the function adds kFunctionError of a result
// of at most 1. The triangle (2/pi) arcsin(sin 2 pi f) is piecewise 4 f, 2 - 4 f, -2 - 4 f,
// of slope 4, each one rounding of a result of at most 1 after an exact product. The square is
// +1 on [0, 1/2] (sine is 0 at both ends) and -1 elsewhere, exact away from its edges.
template <typename T>
Shaped<T> ShapeOf(Waveform waveform, const Turns<T>& turns) {
    constexpr T kEpsilon = Precision<T>::kEpsilon;
    const T f = turns.fraction;
    switch (waveform) {
    case Waveform::Sine:
        return {Precision<T>::Sin(Precision<T>::kTwoPi * f),
                Precision<T>::kTwoPi * (turns.error + 2 * kEpsilon) + kFunctionError<T>, false};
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

// The raised cosine (1 - cos(pi j / M)) / 2 = sin^2(pi j / 2M): the angle is within
// 3 epsilon of itself (the constant, the quotient and the product), of at most pi / 2; the sine
// adds kFunctionError, the square doubles the relative error and rounds once. In all, within
// (2 (3 pi / 2 + 8) + 1) epsilon < 27 epsilon of a result of at most 1.
template <typename T>
T RaisedCosine(std::int64_t j, std::int64_t fadeSamples) {
    const T angle = Precision<T>::kTwoPi / 4 * static_cast<T>(j) / static_cast<T>(fadeSamples);
    const T sine = Precision<T>::Sin(angle);
    return sine * sine;
}
template <typename T>
constexpr T kFadeError = 27 * Precision<T>::kEpsilon;

} // namespace

// A = FS 10^(L / 20): the quotient L / 20 rounds once, which pow turns into a relative error of
// ln 10 |L / 20| epsilon; pow adds kFunctionError and the product with FS rounds once more.
template <typename Law>
template <typename T>
typename IdealSignal<Law>::template Amplitude<T>
IdealSignal<Law>::AmplitudeOf(const IdealShape& shape) {
    const T level = static_cast<T>(shape.level);
    const T value = static_cast<T>(shape.fullScale) * Precision<T>::Pow10(level / 20);
    const T units = static_cast<T>(2.31) * Magnitude(level / 20) +
                    kFunctionError<T> / Precision<T>::kEpsilon + 1;
    return {value, units};
}

template <typename Law>
IdealSignal<Law>::IdealSignal(const Law& law, const IdealShape& shape)
    : law_(law), shape_(shape), extended_(AmplitudeOf<long double>(shape)),
      quad_(AmplitudeOf<Quad>(shape)) {}

template <typename Law>
template <typename T>
const typename IdealSignal<Law>::template Amplitude<T>& IdealSignal<Law>::Get() const {
    if constexpr (std::is_same_v<T, Quad>) {
        return quad_;
    } else {
        return extended_;
    }
}

// v = A g w for the fade g and the waveform w: |A g w - exact| <= A (g e_w + |w| e_g) +
// |v| (a + 2) epsilon, the amplitude's relative error a and the two products' roundings; two
// more epsilon of |v| cover the caller's v +- bound.
template <typename Law>
template <typename T>
Estimate<T> IdealSignal<Law>::At(std::int64_t k) const {
    constexpr T kEpsilon = Precision<T>::kEpsilon;
    const Shaped<T> shaped = ShapeOf<T>(shape_.waveform, law_.template At<T>(k));
    const Amplitude<T>& amplitude = Get<T>();
    T fade = 1;
    T fadeError = 0;
    if (k < shape_.fadeSamples) {
        fade = RaisedCosine<T>(k, shape_.fadeSamples);
        fadeError = kFadeError<T>;
    }
    if (shape_.count - 1 - k < shape_.fadeSamples) {
        fade *= RaisedCosine<T>(shape_.count - 1 - k, shape_.fadeSamples);
        fadeError = 2 * fadeError + kFadeError<T> + kEpsilon;
    }
    const T value = amplitude.value * fade * shaped.value;
    const T bound = amplitude.value * (fade * shaped.error + Magnitude(shaped.value) * fadeError) +
                    Magnitude(value) * (amplitude.relative + 4) * kEpsilon;
    return {value, bound, shaped.open};
}

template class IdealSignal<TonePhase>;
template class IdealSignal<LogSweepPhase>;
template Estimate<long double> IdealSignal<TonePhase>::At<long double>(std::int64_t) const;
template Estimate<Quad> IdealSignal<TonePhase>::At<Quad>(std::int64_t) const;
template Estimate<long double> IdealSignal<LogSweepPhase>::At<long double>(std::int64_t) const;
template Estimate<Quad> IdealSignal<LogSweepPhase>::At<Quad>(std::int64_t) const;

} // namespace kelvaro::ideal
