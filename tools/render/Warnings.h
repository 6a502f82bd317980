// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the user should know about settings that do give a signal, one line each: a text read
// leniently that is not read whole, with what it is read as, and a frequency above half the
// sample rate, which sounds as a lower one.

#include "signal/numeric/ToneRequest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvaro::render {

// The level's.
std::vector<std::string> LevelWarnings(const ToneSettings& settings);

// A tone's or a sweep's, read as `request`, at `rate`: the level's, the frequencies', and the
// Duration's where it is read leniently, as playback reads its loop count (`readsDuration`).
std::vector<std::string> ToneWarnings(const ToneSettings& settings, const ToneRequest& request,
                                      std::uint32_t rate, bool readsDuration);

} // namespace kelvaro::render
