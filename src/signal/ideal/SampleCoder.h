// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The samples of a layout: full scale, the rounding of a value to a sample (the nearest
// integer, halves to even, clipped to +-full scale; or the nearest float clipped to +-1), and
// the bytes of a frame (little-endian, the carrying channel or channels, silence in the other).

#include "Measurement.h"
#include "Precision.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kelvaro::ideal {

class SampleCoder {
public:
    // The layout must be valid (see PcmLayout).
    explicit SampleCoder(const PcmLayout& layout);

    long double FullScale() const { return fullScale_; }
    std::size_t FrameBytes() const { return frameBytes_; }

    // Whether every value within `bound` of `value` gives the same sample; if so, writes its
    // frame at `frame` and tells whether the value lay beyond full scale by more than the bound.
    template <typename T>
    bool TryWrite(T value, T bound, std::uint8_t* frame, bool& clipped) const;

    // Writes the frame of the sample nearest to `value`.
    template <typename T>
    void Write(T value, std::uint8_t* frame, bool& clipped) const;

private:
    // The sample's bits: the low 32 of the rounded and clipped integer, or the float's.
    template <typename T>
    std::uint32_t Encode(T value) const;
    void WriteFrame(std::uint32_t sample, std::uint8_t* frame) const;
    template <std::size_t kSampleBytes>
    void WriteChannels(std::uint32_t sample, std::uint8_t* frame) const;

    PcmLayout layout_;
    bool float_;
    std::size_t sampleBytes_;
    std::size_t frameBytes_;
    long double fullScale_;
};

// The templates, here so that the loops that call them inline them.

// Rounding and clipping are both monotonic, so the two ends of the interval give the same
// sample exactly when every value between them does.
template <typename T>
inline std::uint32_t SampleCoder::Encode(T value) const {
    const T limit = static_cast<T>(fullScale_);
    const T clipped = value > limit ? limit : (value < -limit ? -limit : value);
    if (float_) {
        return std::bit_cast<std::uint32_t>(static_cast<float>(clipped));
    }
    // Through a double, exact for these integers, whose conversion needs no change of the x87
    // rounding mode.
    const auto integer = static_cast<double>(Precision<T>::Round(clipped));
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(integer));
}

template <typename T>
inline bool SampleCoder::TryWrite(T value, T bound, std::uint8_t* frame, bool& clipped) const {
    const std::uint32_t low = Encode(value - bound);
    if (low != Encode(value + bound)) {
        return false;
    }
    WriteFrame(low, frame);
    clipped = Magnitude(value) - bound > static_cast<T>(fullScale_);
    return true;
}

template <typename T>
inline void SampleCoder::Write(T value, std::uint8_t* frame, bool& clipped) const {
    WriteFrame(Encode(value), frame);
    clipped = Magnitude(value) > static_cast<T>(fullScale_);
}

} // namespace kelvaro::ideal
