#pragma once

#include <cstdint>
#include <optional>

namespace kelvaro {

enum class Waveform : std::int32_t { Sine = 0, Square = 1, Triangle = 2 };

// A waveform as the user gives it: the index of the window's list, a preset or a script, any
// 32-bit number. 0, 1 and 2 name a waveform; any other index names none and gives no samples.
using WaveformIndex = std::int32_t;

constexpr std::optional<Waveform> WaveformOf(WaveformIndex index) {
    switch (index) {
    case static_cast<WaveformIndex>(Waveform::Sine):
        return Waveform::Sine;
    case static_cast<WaveformIndex>(Waveform::Square):
        return Waveform::Square;
    case static_cast<WaveformIndex>(Waveform::Triangle):
        return Waveform::Triangle;
    default:
        return std::nullopt;
    }
}

constexpr WaveformIndex IndexOf(Waveform waveform) {
    return static_cast<WaveformIndex>(waveform);
}

} // namespace kelvaro
