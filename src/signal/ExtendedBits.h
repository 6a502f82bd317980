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

// Writes the bits into `value` in memory. Reading them back as a long double at once stalls
// (the processor cannot forward two integer stores to one 10-byte load), so a loop writes a
// whole array and reads it later.
inline void WriteBits(ExtendedBits bits, long double& value) {
    std::memcpy(&value, &bits.significand, sizeof bits.significand);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.signAndExponent,
                sizeof bits.signAndExponent);
}

inline long double ValueOf(ExtendedBits bits) {
    long double value = 0;
    WriteBits(bits, value);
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

// (w m) c in extended precision, for w a Float48 value (40 significant bits), 0 < m < 2^24 and
// c a positive normal number, computed on the integers: w m has at most 64 significant bits, so
// the extended product is exact and only the product with c rounds, half to even.
inline ExtendedBits MultiplyStoredByCount(ExtendedBits w, std::uint32_t m, ExtendedBits c) {
    using U128 = unsigned __int128;
    constexpr int kExtendedBias = 16383;
    if (w.significand == 0) {
        return {0, 0};
    }
    const std::uint64_t product = (w.significand >> 24) * m; // exact below 2^64
    const U128 full = static_cast<U128>(product) * c.significand;
    const auto high = static_cast<std::uint64_t>(full >> 64); // nonzero: full >= 2^102
    const auto low = static_cast<std::uint64_t>(full);
    const int shift = 64 - __builtin_clzll(high); // bits below the kept 64, 39 ... 64
    std::uint64_t kept = (high << (64 - shift)) | ((low >> 1) >> (shift - 1));
    const std::uint64_t rest = low & (~std::uint64_t{0} >> (64 - shift));
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    int exponent = shift + w.BiasedExponent() - 39 + c.BiasedExponent() - kExtendedBias;
    // Without a branch: whether to round up is as good as random from one sample to the next.
    kept += static_cast<std::uint64_t>((rest > half) | ((rest == half) & (kept & 1)));
    if (kept == 0) {
        kept = std::uint64_t{1} << 63;
        ++exponent;
    }
    return {kept, static_cast<std::uint16_t>((w.signAndExponent & 0x8000) | exponent)};
}

} // namespace kelvaro::fast
