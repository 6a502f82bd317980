// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace kelvaro {

// The 6-byte real in which the synthesis stores its intermediate values. Storing an extended
// value rounds it to 40 significant bits (halves away from zero); that rounding is part of every
// sample, so the type keeps the exact layout and rounding rather than approximating them.
//
// Layout: byte 0 is the exponent biased by 129 (0 means zero, whatever the other bytes hold);
// bytes 1 to 5 hold the 39-bit fraction below a hidden leading 1, least significant byte first;
// bit 7 of byte 5 is the sign.
class Float48 {
public:
    using Bytes = std::array<std::uint8_t, 6>;

    Float48() = default;
    // Rounds to the nearest Float48; raises FloatOverflowError above the largest magnitude and
    // InvalidOperationError for a NaN. Magnitudes that round below 2^-128 become zero.
    explicit Float48(long double value);

    static Float48 FromBytes(const Bytes& bytes);
    const Bytes& ToBytes() const { return bytes_; }

    // Exact.
    long double ToExtended() const;

    bool IsZero() const { return bytes_[0] == 0; }

private:
    Bytes bytes_{};
};

} // namespace kelvaro
