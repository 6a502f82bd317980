// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrequencyScale.h"

#include <cmath>

namespace kelvaro {

namespace {

// Converts between hertz and slider positions with a base-10 logarithm and its inverse, so 2000 Hz
// gives 3000 and back. Both results are rounded to whole numbers.
constexpr long double kThousandth = 0x4.189374bc6a7ef9d8p-12L; // nearest extended to 0.001

} // namespace

std::int32_t SliderPosition(Hertz frequency) {
    return static_cast<std::int32_t>(nearbyintl(1000 * log10l(frequency * 0.5L)));
}

Hertz SliderFrequency(std::int32_t position) {
    return static_cast<Hertz>(nearbyintl(powl(10.0L, position * kThousandth) * 2));
}

} // namespace kelvaro
