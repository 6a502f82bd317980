/*
 * Backs the sample writes with a byte vector whose allocation failures surface as StreamError.
 */
#include "SignalStream.h"

#include "Errors.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace kelvaro {

void SignalStream::Reserve(std::size_t bytes) {
    try {
        bytes_.reserve(bytes);
    } catch (const std::bad_alloc&) {
        throw StreamError();
    } catch (const std::length_error&) {
        throw StreamError();
    }
}

void SignalStream::Write(std::span<const std::uint8_t> bytes) {
    const std::size_t needed = bytes_.size() + bytes.size();
    if (needed > bytes_.capacity()) {
        // Doubling keeps repeated two-byte writes cheap: with 100 of 100 bytes used, a sample
        // needs 102 and reserves 200.
        Reserve(std::max(needed, 2 * bytes_.capacity()));
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void SignalStream::WriteSample(std::int16_t sample) {
    const auto bits = static_cast<std::uint16_t>(sample);
    // Low byte first: -2 is 0xFFFE and goes out as FE FF.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(bits & 0xFF),
                                   static_cast<std::uint8_t>(bits >> 8)};
    Write(bytes);
}

} // namespace kelvaro
