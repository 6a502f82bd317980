#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvaro::render {

inline constexpr std::size_t kWavHeaderSize = 44;

// The RIFF/WAVE header for `dataBytes` of 16-bit mono PCM at 44100 Hz.
std::array<std::uint8_t, kWavHeaderSize> WavHeader(std::size_t dataBytes);

} // namespace kelvaro::render
