#pragma once

// The samples of a layout: full scale, the rounding of a value to a sample (the nearest
// integer, halves to even, clipped to +-full scale; or the nearest float clipped to +-1), and
// the bytes of a frame (little-endian, the carrying channel or channels, silence in the other).

#include "Measurement.h"
#include "Precision.h"

#include <array>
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
    using Sample = std::array<std::uint8_t, 4>;
    template <typename T>
    Sample Encode(T value) const;
    void WriteFrame(const Sample& sample, std::uint8_t* frame) const;

    PcmLayout layout_;
    bool float_;
    std::size_t sampleBytes_;
    std::size_t frameBytes_;
    long double fullScale_;
};

} // namespace kelvaro::ideal
