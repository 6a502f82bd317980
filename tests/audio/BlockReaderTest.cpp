// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over the lent block: every pass whole, the seams exact whatever the read sizes.

#include "BlockReader.h"

#include <gtest/gtest.h>
#include <numeric>

namespace kelvaro::audio {
namespace {

// Checks that BlockReader hands out a looped block as one unbroken run of bytes, whatever sizes
// are asked for. ReadAll drains a reader in chunks of readSize until Read gives 0 or at least
// limit bytes are gathered, so it can pass limit by up to readSize - 1 bytes. The test makes a new
// header and reader for each pair of case and read size, then checks the length, the reader's own
// account of it and each byte.
std::vector<std::uint8_t> ReadAll(BlockReader& reader, std::size_t readSize, std::size_t limit) {
    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> chunk(readSize);
    while (all.size() < limit) {
        const std::size_t got = reader.Read(chunk.data(), chunk.size());
        if (got == 0) {
            break;
        }
        all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return all;
}

TEST(BlockReader, HandsOutEveryPassInOrderAndThenNothing) {
    std::vector<std::uint8_t> block(882);
    // The values wrap at 256, so the 882 bytes end in 114 and the next pass starts again at 1: a
    // byte lost or doubled at the seam shows.
    std::iota(block.begin(), block.end(), std::uint8_t{1});
    const struct {
        std::uint32_t flags;
        std::uint32_t loops;
        std::size_t bufferLength;
        std::uint64_t passes; // with the block's own bytes; ~0 for endless
    } cases[] = {
        {kHeaderLoopBlock, 3, block.size(), 3},
        {kHeaderLoopBlock, 1, block.size(), 1},
        {kHeaderLoopBlock, 0, block.size(), 0},
        {0, 3, block.size(), 1},                // without the loop bits, once
        {kHeaderBeginLoop, 3, block.size(), 1}, // one loop bit is not a loop
        {kHeaderLoopBlock, kLoopForever, block.size(), ~0ull},
        {kHeaderLoopBlock, kLoopForever, 0, 0}, // an empty block ends at once
    };
    for (const auto& c : cases) {
        for (const std::size_t readSize : {1ul, 441ul, 882ul, 1000ul, 5292ul}) {
            WaveHeader header;
            header.data = block.data();
            header.bufferLength = static_cast<std::uint32_t>(c.bufferLength);
            header.flags = c.flags;
            header.loops = c.loops;
            BlockReader reader(header);
            const bool endless = c.passes == ~0ull;
            // The endless case stops at 8827 bytes or more, past ten passes. The others may gather
            // 88200, far above the 2646 of three passes, so a reader that does not end fails
            // instead of hanging.
            const std::size_t limit = endless ? 10 * block.size() + 7 : 100 * block.size();
            const std::vector<std::uint8_t> all = ReadAll(reader, readSize, limit);
            // An endless reader has no exact size, so it is compared with itself here and held to
            // the limit below.
            const std::size_t expectedSize = endless ? all.size() : c.passes * c.bufferLength;
            ASSERT_EQ(all.size(), expectedSize) << c.loops << " loops, reads of " << readSize;
            if (endless) {
                EXPECT_GE(all.size(), limit);
                EXPECT_FALSE(reader.TotalBytes().has_value());
            } else {
                EXPECT_EQ(reader.TotalBytes(), expectedSize);
                EXPECT_TRUE(reader.AtEnd());
            }
            for (std::size_t i = 0; i < all.size(); ++i) {
                ASSERT_EQ(all[i], block[i % block.size()]) << "byte " << i;
            }
        }
    }
}

} // namespace
} // namespace kelvaro::audio
