// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Units.h"

#include <cstdint>

namespace kelvaro {

// The logarithmic scale of the frequency slider: position 1000 is 20 Hz, and each decade of
// frequency takes 1000 positions, up to 4000 for 20 kHz.
inline constexpr std::int32_t kSliderMinimum = 1000;
inline constexpr std::int32_t kSliderMaximum = 4000;

// P(f) = 1000 log10(f / 2), rounded half to even, in extended precision; f > 0. Not limited to
// the slider's range: the slider limits it.
std::int32_t SliderPosition(Hertz frequency);

// F(p) = 2 x 10^(p / 1000), rounded half to even, in extended precision.
Hertz SliderFrequency(std::int32_t position);

} // namespace kelvaro
