#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvaro {

// The signal buffer: a growable in-memory byte stream of 16-bit little-endian samples.
// A failure to grow raises StreamError and leaves the bytes written so far.
class SignalStream {
public:
    // Makes room for `bytes` in all, so that writing up to that size cannot fail.
    void Reserve(std::size_t bytes);
    void Write(std::span<const std::uint8_t> bytes);
    void WriteSample(std::int16_t sample);

    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace kelvaro
