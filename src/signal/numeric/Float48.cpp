// SPDX-License-Identifier: GPL-3.0-or-later
#include "Float48.h"

#include "ValueErrors.h"

#include <cfloat>
#include <cstddef>
#include <cstring>

namespace kelvaro {

namespace {

// Converts between the x87 80-bit long double and the 6-byte form by moving bits, with no
// floating-point arithmetic. The constructor splits a value into significand and sign/exponent
// word, rounds the significand to 40 bits, rebiases the exponent and packs the bytes; ToExtended
// unpacks them and joins the parts again. Both directions depend on the layout asserted here, in
// which the sign/exponent word follows the 8 significand bytes.
static_assert(LDBL_MANT_DIG == 64, "the numeric model needs the x87 80-bit long double");

constexpr int kExtendedBias = 16383;
constexpr int kFloat48Bias = 129;
// The low 24 bits of the significand are lost in a store; ToExtended shifts by the same count to
// bring the leading 1 back to bit 63.
constexpr int kDroppedBits = 64 - 40;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 39) - 1;

// The x87 extended value as its 64-bit significand (explicit leading bit) and sign/exponent word.
struct ExtendedParts {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
};

ExtendedParts Split(long double value) {
    ExtendedParts parts{};
    std::memcpy(&parts.significand, &value, sizeof parts.significand);
    std::memcpy(&parts.signAndExponent, reinterpret_cast<const char*>(&value) + 8,
                sizeof parts.signAndExponent);
    return parts;
}

long double Join(ExtendedParts parts) {
    long double value = 0;
    std::memcpy(&value, &parts.significand, sizeof parts.significand);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &parts.signAndExponent,
                sizeof parts.signAndExponent);
    return value;
}

} // namespace

// The bytes start as zeros, so an early return leaves the value zero. For 1.0 the exponent becomes
// 16383 - 16383 + 129 = 129 and the fraction 0, so byte 0 is 0x81 and the rest are 0.
Float48::Float48(long double value) {
    const ExtendedParts parts = Split(value);
    const int biasedExponent = parts.signAndExponent & 0x7FFF;
    const bool negative = (parts.signAndExponent & 0x8000) != 0;
    if (biasedExponent == 0x7FFF) {
        // Shifting out the explicit leading bit leaves the fraction: nonzero marks a NaN, zero an
        // infinity.
        if ((parts.significand << 1) != 0) {
            throw InvalidOperationError();
        }
        throw FloatOverflowError();
    }
    // Zero and the extended subnormals lie far below 2^-128.
    if (biasedExponent == 0) {
        return;
    }
    std::uint64_t kept = parts.significand >> kDroppedBits;
    int exponent = biasedExponent - kExtendedBias + kFloat48Bias;
    // Adding the highest dropped bit rounds halves away from zero, since the sign is kept apart.
    kept += (parts.significand >> (kDroppedBits - 1)) & 1;
    // Rounding up forty 1 bits carries into bit 40. This must precede the range checks, because
    // the carry can lift the exponent from 0 to 1 or from 255 to 256.
    if (kept >> 40) {
        kept >>= 1;
        ++exponent;
    }
    if (exponent <= 0) {
        return;
    }
    if (exponent > 255) {
        throw FloatOverflowError();
    }
    const std::uint64_t fraction = kept & kFractionMask;
    bytes_[0] = static_cast<std::uint8_t>(exponent);
    for (std::size_t i = 0; i < 5; ++i) {
        bytes_[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
    }
    if (negative) {
        bytes_[5] |= 0x80;
    }
}

Float48 Float48::FromBytes(const Bytes& bytes) {
    Float48 result;
    result.bytes_ = bytes;
    return result;
}

long double Float48::ToExtended() const {
    if (bytes_[0] == 0) {
        return 0.0L;
    }
    std::uint64_t fraction = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        fraction |= std::uint64_t{bytes_[1 + i]} << (8 * i);
    }
    // Clears bit 39, where the loop has put the sign bit of byte 5.
    fraction &= kFractionMask;
    const std::uint64_t significand = ((std::uint64_t{1} << 39) | fraction) << kDroppedBits;
    const int exponent = bytes_[0] - kFloat48Bias + kExtendedBias;
    const std::uint16_t sign = (bytes_[5] & 0x80) ? 0x8000 : 0;
    return Join({significand, static_cast<std::uint16_t>(sign | exponent)});
}

} // namespace kelvaro
