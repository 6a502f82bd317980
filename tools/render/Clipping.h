// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "signal/numeric/ToneRequest.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvaro::render {

// How many of the request's samples (its 16-bit little-endian `bytes`, sample number first + 1
// first) were clipped: their value, rounded, lies beyond full scale and was cut to +-32767. A
// sample of exactly full scale is not clipped.
std::uint64_t ClippedSamples(const ToneRequest& request, std::span<const std::uint8_t> bytes,
                             std::size_t first = 0);

} // namespace kelvaro::render
