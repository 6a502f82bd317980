// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace kelvaro {

enum class Waveform : std::int32_t { Sine = 0, Square = 1, Triangle = 2 };

// A waveform as the user gives it: the index of the window's list, a preset or a script, any
// 32-bit number. 0, 1 and 2 name a waveform; any other index names none and gives no samples.
using WaveformIndex = std::int32_t;

constexpr WaveformIndex IndexOf(Waveform waveform) {
    return static_cast<WaveformIndex>(waveform);
}

constexpr std::optional<Waveform> WaveformOf(WaveformIndex index) {
    for (const Waveform waveform : {Waveform::Sine, Waveform::Square, Waveform::Triangle}) {
        if (index == IndexOf(waveform)) {
            return waveform;
        }
    }
    return std::nullopt;
}

} // namespace kelvaro
