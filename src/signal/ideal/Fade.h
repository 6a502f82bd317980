// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Precision.h"

#include <cstdint>

namespace kelvaro::ideal {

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

// Whether sample k of `count` lies in the fade-in or the fade-out of `fadeSamples` each.
inline bool Fades(std::int64_t k, std::int64_t count, std::int64_t fadeSamples) {
    return k < fadeSamples || count - 1 - k < fadeSamples;
}

// The fade of sample k of `count`: in over the first `fadeSamples`, out over the last (both
// where they overlap, then within 2 x 27 + 1 epsilon). 1, exactly, where Fades is false.
template <typename T>
constexpr T kFadeError = 55 * Precision<T>::kEpsilon;
template <typename T>
[[gnu::always_inline]] inline T FadeOf(std::int64_t k, std::int64_t count,
                                       std::int64_t fadeSamples) {
    T fade = 1;
    if (k < fadeSamples) {
        fade = RaisedCosine<T>(k, fadeSamples);
    }
    if (count - 1 - k < fadeSamples) {
        fade *= RaisedCosine<T>(count - 1 - k, fadeSamples);
    }
    return fade;
}

} // namespace kelvaro::ideal
