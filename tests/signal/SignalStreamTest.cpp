// SPDX-License-Identifier: GPL-3.0-or-later
#include "signal/stream/SignalStream.h"

#include "signal/Errors.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvaro {
namespace {

// Exercises a growing byte stream through its ways of adding data: whole blocks, 16-bit samples,
// and room that is prepared, filled and then partly committed. The tests copy the content out with
// BytesOf and compare it with a plain vector, after ordinary growth, after refused growth and
// after moves. Prepare has to come before the Commit that makes its bytes part of the stream.
std::vector<std::uint8_t> BytesOf(const SignalStream& stream) {
    return {stream.Bytes().begin(), stream.Bytes().end()};
}

// Writes, samples and prepared room in turn, across several growths, against a plain vector.
TEST(SignalStream, KeepsEveryByteInOrderAsItGrows) {
    SignalStream stream;
    std::vector<std::uint8_t> expected;
    for (int round = 0; round < 40; ++round) {
        // The length varies from round to round and is 0 in the first, so an empty write is
        // covered too.
        const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(round * 37 % 101),
                                              static_cast<std::uint8_t>(round));
        stream.Write(bytes);
        expected.insert(expected.end(), bytes.begin(), bytes.end());

        stream.WriteSample(static_cast<std::int16_t>(-1000 * round - 1));
        // From round 33 on the value no longer fits 16 bits and wraps: -33001 becomes 32535. Both
        // casts keep the same low bits, and the low byte is expected first.
        const auto bits = static_cast<std::uint16_t>(-1000 * round - 1);
        expected.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        expected.push_back(static_cast<std::uint8_t>(bits >> 8));

        // Only the committed part of the room is appended; the rest is written over next.
        const auto room = static_cast<std::size_t>(round * 53 % 211);
        const std::span<std::uint8_t> prepared = stream.Prepare(room);
        ASSERT_EQ(prepared.size(), room);
        // These fill values start at 0x80 while the written blocks use 0 to 39, so uncommitted
        // bytes that slipped into the stream would stand out.
        std::memset(prepared.data(), 0x80 + round, room);
        stream.Commit(room / 3);
        expected.insert(expected.end(), room / 3, static_cast<std::uint8_t>(0x80 + round));
        // Comparing the whole content in each round shows which growth lost or moved a byte.
        ASSERT_EQ(BytesOf(stream), expected) << round;
    }
}

TEST(SignalStream, AFailureToGrowRaisesTheStreamErrorAndKeepsTheBytes) {
    SignalStream stream;
    stream.Write(std::vector<std::uint8_t>{1, 2, 3});
    stream.Reserve(1000);
    const std::size_t largest = std::numeric_limits<std::ptrdiff_t>::max();
    // With 3 bytes held, largest - 2 gives a total just one past the limit, and the maximum of
    // size_t would wrap to 2 if the sum were formed without a check.
    for (const std::size_t bytes :
         {largest, largest - 2, std::numeric_limits<std::size_t>::max()}) {
        try {
            stream.Prepare(bytes);
            ADD_FAILURE() << "no error for " << bytes;
        } catch (const StreamError& error) {
            EXPECT_STREQ(error.what(), "Out of memory while expanding memory stream");
        }
    }
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer aborts on a failed allocation instead of throwing
    // This size is below the ptrdiff_t limit, so here it is the allocation itself that has to fail
    // and be turned into a StreamError.
    EXPECT_THROW(stream.Prepare(std::size_t{1} << 62), StreamError);
#endif
    EXPECT_EQ(BytesOf(stream), (std::vector<std::uint8_t>{1, 2, 3}));
    // 3 + 997 is exactly the 1000 bytes reserved earlier; the stream must still be usable after
    // the refused requests.
    stream.Prepare(997)[0] = 4;
    stream.Commit(1);
    EXPECT_EQ(BytesOf(stream), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(SignalStream, AStreamMovedFromIsEmpty) {
    SignalStream first;
    first.Write(std::vector<std::uint8_t>{1, 2, 3});
    SignalStream second(std::move(first));
    // Reading a moved-from stream is intended: being empty is part of what the class promises.
    EXPECT_EQ(first.Size(), 0u);
    EXPECT_TRUE(first.Bytes().empty());
    SignalStream third;
    third.Write(std::vector<std::uint8_t>{9});
    // The target already holds a 9, which must be gone afterwards and not be kept in front of the
    // moved bytes.
    third = std::move(second);
    EXPECT_EQ(second.Size(), 0u);
    EXPECT_EQ(BytesOf(third), (std::vector<std::uint8_t>{1, 2, 3}));
    // A moved-from stream must accept new data; 0x0102 is stored low byte first, as 2, 1.
    first.WriteSample(0x0102);
    EXPECT_EQ(BytesOf(first), (std::vector<std::uint8_t>{2, 1}));
}

} // namespace
} // namespace kelvaro
