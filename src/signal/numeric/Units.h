// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kelvaro {

// A count of samples, signed: a count of 0 or less asks for none.
using Samples = std::int32_t;
// A frequency or a difference of frequencies in whole hertz, signed as the user's texts give it.
using Hertz = std::int32_t;

} // namespace kelvaro
