#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvaro::render {

// The 44-byte RIFF/WAVE header for `dataBytes` of 16-bit mono PCM at 44100 Hz.
std::array<std::uint8_t, 44> WavHeader(std::size_t dataBytes);

} // namespace kelvaro::render
