// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The RIFF/WAVE file of any rate, depth and channel count.
//
// The format chunk is WAVE_FORMAT_PCM (16 bytes) for integer samples of up to 16 bits in one or
// two channels, WAVE_FORMAT_EXTENSIBLE (40 bytes, PCM subformat, the channels' speaker mask)
// for integer samples of more bits or more channels, as the format's rules ask, and
// WAVE_FORMAT_IEEE_FLOAT (18 bytes) followed by the fact chunk (the frame count) for float
// samples. A data chunk of odd size is followed by a pad byte, which the RIFF size counts.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvaro {

struct WavFormat {
    std::uint32_t rate;
    std::uint16_t bits; // 8 to 32, a multiple of 8
    bool isFloat;       // only with 32 bits
    std::uint16_t channels;
};

// The header up to the data chunk's size field, for `dataBytes` of samples. Raises RangeError
// when the file would exceed the 4 GiB that RIFF sizes can count.
std::vector<std::uint8_t> WavFileHeader(const WavFormat& format, std::uint64_t dataBytes);

// Replaces the file at `path` atomically with the header, the samples and any pad byte. Raises
// as WavFileHeader and ReplaceFile.
void SaveWavFile(const std::string& path, const WavFormat& format,
                 std::span<const std::uint8_t> samples);

} // namespace kelvaro
