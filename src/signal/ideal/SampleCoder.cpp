// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleCoder.h"

#include <cstring>

namespace kelvaro::ideal {

// Lays out one sample's 32 bits as the little-endian bytes of an interleaved frame. The
// constructor derives the sizes and full scale from the layout: 16 bits give 2 bytes a channel and
// 2^15 - 1 = 32767, floats give 1.
SampleCoder::SampleCoder(const PcmLayout& layout)
    : layout_(layout), float_(layout.encoding == Encoding::Float), sampleBytes_(layout.bits / 8),
      frameBytes_(sampleBytes_ * layout.channels),
      fullScale_(float_ ? 1.0L
                        : static_cast<long double>((std::int64_t{1} << (layout.bits - 1)) - 1)) {}

template <std::size_t kSampleBytes>
void SampleCoder::WriteChannels(std::uint32_t sample, std::uint8_t* frame) const {
    std::uint8_t bytes[4];
    for (std::size_t i = 0; i < 4; ++i) {
        // Shifting puts the lowest byte first on a host of either byte order, so a shorter sample
        // is simply the first 2 or 3 bytes.
        bytes[i] = static_cast<std::uint8_t>(sample >> (8 * i));
    }
    constexpr std::uint8_t kSilence[4] = {};
    for (std::size_t channel = 0; channel < layout_.channels; ++channel) {
        // With a single carrier the two tests agree at channel 0 for Left, and at the other
        // channels otherwise.
        const bool carries = layout_.carrier == Carrier::Both ||
                             (layout_.carrier == Carrier::Left) == (channel == 0);
        std::memcpy(frame + channel * kSampleBytes, carries ? bytes : kSilence, kSampleBytes);
    }
}

// A copy of a size known here for each depth, which the compiler makes a store or two.
void SampleCoder::WriteFrame(std::uint32_t sample, std::uint8_t* frame) const {
    switch (sampleBytes_) {
    case 2:
        WriteChannels<2>(sample, frame);
        return;
    case 3:
        WriteChannels<3>(sample, frame);
        return;
    default:
        WriteChannels<4>(sample, frame);
        return;
    }
}

} // namespace kelvaro::ideal
