#include "SampleCoder.h"

#include <bit>
#include <cstring>

namespace kelvaro::ideal {

SampleCoder::SampleCoder(const PcmLayout& layout)
    : layout_(layout), float_(layout.encoding == Encoding::Float), sampleBytes_(layout.bits / 8),
      frameBytes_(sampleBytes_ * layout.channels),
      fullScale_(float_ ? 1.0L : static_cast<long double>((std::int64_t{1} << (layout.bits - 1)) - 1)) {}

// Rounding and clipping are both monotonic, so the two ends of the interval give the same
// sample exactly when every value between them does.
template <typename T>
SampleCoder::Sample SampleCoder::Encode(T value) const {
    const T limit = static_cast<T>(fullScale_);
    const T clipped = value > limit ? limit : (value < -limit ? -limit : value);
    Sample sample{};
    if (float_) {
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(clipped));
        for (std::size_t i = 0; i < 4; ++i) {
            sample[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        return sample;
    }
    const auto integer = static_cast<std::int64_t>(Precision<T>::Round(clipped));
    for (std::size_t i = 0; i < sampleBytes_; ++i) {
        sample[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(integer) >> (8 * i));
    }
    return sample;
}

void SampleCoder::WriteFrame(const Sample& sample, std::uint8_t* frame) const {
    for (std::size_t channel = 0; channel < layout_.channels; ++channel) {
        const bool carries = layout_.carrier == Carrier::Both ||
                             (layout_.carrier == Carrier::Left) == (channel == 0);
        if (carries) {
            std::memcpy(frame + channel * sampleBytes_, sample.data(), sampleBytes_);
        } else {
            std::memset(frame + channel * sampleBytes_, 0, sampleBytes_);
        }
    }
}

template <typename T>
bool SampleCoder::TryWrite(T value, T bound, std::uint8_t* frame, bool& clipped) const {
    const Sample low = Encode(value - bound);
    if (low != Encode(value + bound)) {
        return false;
    }
    WriteFrame(low, frame);
    clipped = Magnitude(value) - bound > static_cast<T>(fullScale_);
    return true;
}

template <typename T>
void SampleCoder::Write(T value, std::uint8_t* frame, bool& clipped) const {
    WriteFrame(Encode(value), frame);
    clipped = Magnitude(value) > static_cast<T>(fullScale_);
}

template bool SampleCoder::TryWrite(long double, long double, std::uint8_t*, bool&) const;
template bool SampleCoder::TryWrite(Quad, Quad, std::uint8_t*, bool&) const;
template void SampleCoder::Write(Quad, std::uint8_t*, bool&) const;
template void SampleCoder::Write(double, std::uint8_t*, bool&) const;

} // namespace kelvaro::ideal
