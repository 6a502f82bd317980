// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading back what Render wrote: the samples of one channel of a layout, as numbers.

#include "signal/ideal/Measurement.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvaro::ideal {

inline std::size_t SampleBytes(const PcmLayout& layout) {
    return layout.bits / 8u;
}

// Channel `channel` of every frame, as integers (float samples as their values times 1).
inline std::vector<double> ChannelOf(const std::vector<std::uint8_t>& bytes,
                                     const PcmLayout& layout, std::size_t channel) {
    const std::size_t size = SampleBytes(layout);
    const std::size_t frame = size * layout.channels;
    std::vector<double> samples;
    for (std::size_t at = channel * size; at + size <= bytes.size(); at += frame) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < size; ++i) {
            bits |= std::uint32_t{bytes[at + i]} << (8 * i);
        }
        if (layout.encoding == Encoding::Float) {
            samples.push_back(std::bit_cast<float>(bits));
        } else {
            const unsigned shift = 32 - 8 * static_cast<unsigned>(size);
            samples.push_back(static_cast<std::int32_t>(bits << shift) >> shift);
        }
    }
    return samples;
}

} // namespace kelvaro::ideal
