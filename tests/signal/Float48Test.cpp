// SPDX-License-Identifier: GPL-3.0-or-later
#include "signal/numeric/Float48.h"

#include "signal/Errors.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvaro {
namespace {

using Bytes = Float48::Bytes;

// Checks the conversion between long double and a six-byte float whose byte 0 is an exponent
// biased by 129 and whose bytes 1 to 5 hold 39 fraction bits, lowest first, under an implied
// leading one, with the sign on top of byte 5. So 3.0 = 1.5 x 2^1 is exponent 130 and top byte
// 0x40. Expected values are exact and need a long double with a 64-bit significand.
struct LayoutCase {
    long double value;
    Bytes bytes;
};

TEST(Float48, StoresTheSixByteLayout) {
    const LayoutCase cases[] = {
        {0.0L, {0, 0, 0, 0, 0, 0}},
        {1.0L, {129, 0, 0, 0, 0, 0}},
        {-1.0L, {129, 0, 0, 0, 0, 0x80}},
        {0.5L, {128, 0, 0, 0, 0, 0}},
        {3.0L, {130, 0, 0, 0, 0, 0x40}},
        {-1.5L, {129, 0, 0, 0, 0, 0xC0}},
        {1.0L + 0x1p-39L, {129, 1, 0, 0, 0, 0}},
        {32767.0L, {143, 0, 0, 0, 0xFE, 0x7F}},
        {0x1p-128L, {1, 0, 0, 0, 0, 0}},
        {0x1.fffffffffep126L, {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        const Float48 stored(c.value);
        EXPECT_EQ(stored.ToBytes(), c.bytes) << static_cast<double>(c.value);
        EXPECT_EQ(stored.ToExtended(), c.value) << static_cast<double>(c.value);
        // Decodes the table's own bytes, so that an encoder and a decoder wrong in the same way
        // cannot pass together.
        EXPECT_EQ(Float48::FromBytes(c.bytes).ToExtended(), c.value);
    }
}

TEST(Float48, RoundsToFortyBitsWithHalvesAwayFromZero) {
    const long double ulp = 0x1p-39L;
    const struct {
        long double value;
        long double stored;
    } cases[] = {
        {1 + ulp / 2, 1 + ulp},                  // exact half: away from zero
        {-(1 + ulp / 2), -(1 + ulp)},            // the same for negatives
        {1 + ulp / 2 - 0x1p-63L, 1},             // just below a half: cut off
        {1 + ulp + ulp / 2, 1 + 2 * ulp},        // a half after an odd unit: still away
        {2 - ulp / 4, 2},                        // carry out of the significand
        {0x1p-129L, 0},                          // below the smallest magnitude
        {0x1p-128L * (1 - 0x1p-41L), 0x1p-128L}, // rounds up into range
        {0x1p-16000L, 0},                        // far below
        {-0.0L, 0},                              // no negative zero
        {0.1L, 0x1.999999999ap-4L},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Float48(c.value).ToExtended(), c.stored) << static_cast<double>(c.value);
    }
    // The comparison above takes -0 and 0 as equal, so only the bytes show that the sign was
    // dropped.
    EXPECT_EQ(Float48(-0.0L).ToBytes(), (Bytes{0, 0, 0, 0, 0, 0}));
}

TEST(Float48, OverflowsAboveTheLargestMagnitude) {
    const long double largest = 0x1.fffffffffep126L;
    // The unit at the top is 2^87, so adding 2^86 is exactly a half and rounds up to 2^127, out of
    // range. One long double step (2^63) less is cut back to the largest value.
    EXPECT_NO_THROW(Float48{largest + 0x1p86L - 0x1p63L});
    for (const long double value :
         {largest + 0x1p86L, 0x1p127L, -0x1p127L, 1e300L, HUGE_VALL, -HUGE_VALL}) {
        EXPECT_THROW(Float48{value}, FloatOverflowError) << static_cast<double>(value);
    }
    EXPECT_THROW(Float48{NAN}, InvalidOperationError);
    // EXPECT_THROW looks only at the type; the message needs a catch.
    try {
        Float48{1e39L};
        ADD_FAILURE() << "no error for 1e39";
    } catch (const FloatOverflowError& error) {
        EXPECT_STREQ(error.what(), "Floating point overflow");
    }
}

TEST(Float48, ExponentZeroMeansZeroWhateverTheOtherBytes) {
    EXPECT_EQ(Float48::FromBytes({0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).ToExtended(), 0.0L);
    EXPECT_FALSE(std::signbit(Float48::FromBytes({0, 0, 0, 0, 0, 0x80}).ToExtended()));
    EXPECT_TRUE(Float48::FromBytes({0, 1, 2, 3, 4, 5}).IsZero());
}

} // namespace
} // namespace kelvaro
