#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace kelvaro::fast {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the fast path reads the x87 80-bit layout of long double");

// An extended value as its 64-bit significand (explicit leading bit) and sign/exponent word.
struct ExtendedBits {
    std::uint64_t significand;
    std::uint16_t signAndExponent;

    int BiasedExponent() const { return signAndExponent & 0x7FFF; }
    bool Negative() const { return (signAndExponent & 0x8000) != 0; }
    bool IsZero() const { return significand == 0 && BiasedExponent() == 0; }
};

inline ExtendedBits BitsOf(long double value) {
    ExtendedBits bits{};
    std::memcpy(&bits.significand, &value, sizeof bits.significand);
    std::memcpy(&bits.signAndExponent, reinterpret_cast<const char*>(&value) + 8,
                sizeof bits.signAndExponent);
    return bits;
}

inline long double ValueOf(ExtendedBits bits) {
    long double value = 0;
    std::memcpy(&value, &bits.significand, sizeof bits.significand);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.signAndExponent,
                sizeof bits.signAndExponent);
    return value;
}

// The Float48 store of a normal extended value or zero, on its bits, as the Float48 type does
// it: 40 significant bits, halves away from zero, magnitudes below 2^-128 to +0. Returns false
// where the store would raise an error (beyond the Float48 range, or not a finite number).
inline bool StoreAsFloat48(ExtendedBits& bits) {
    constexpr int kExtendedBias = 16383;
    constexpr int kFloat48Bias = 129;
    constexpr int kDropped = 64 - 40;
    const int biased = bits.BiasedExponent();
    if (biased == 0x7FFF) {
        return false;
    }
    // Zero and the extended subnormals lie far below 2^-128.
    int exponent = biased - kExtendedBias + kFloat48Bias;
    if (biased == 0 || exponent < 0) {
        bits = {0, 0};
        return true;
    }
    std::uint64_t kept =
        (bits.significand >> kDropped) + ((bits.significand >> (kDropped - 1)) & 1);
    if (kept >> 40) {
        kept >>= 1;
        ++exponent;
    }
    if (exponent <= 0) {
        bits = {0, 0};
        return true;
    }
    if (exponent > 255) {
        return false;
    }
    bits.significand = kept << kDropped;
    bits.signAndExponent = static_cast<std::uint16_t>((bits.signAndExponent & 0x8000) |
                                                      (exponent - kFloat48Bias + kExtendedBias));
    return true;
}

} // namespace kelvaro::fast
