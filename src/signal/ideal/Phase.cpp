#include "Phase.h"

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
