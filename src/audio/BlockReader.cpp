// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlockReader.h"

#include <algorithm>
#include <cstring>

namespace kelvaro::audio {

namespace {

// Hands out a block's bytes as if its passes lay end to end. The total is fixed at construction;
// one running count gives both the place in the block and the end.
std::optional<std::uint64_t> TotalOf(const WaveHeader& header) {
    const bool looped = (header.flags.load() & kHeaderLoopBlock) == kHeaderLoopBlock;
    const std::uint64_t passes = looped ? header.loops : 1;
    // Tested before the endless case, so an empty block is at its end at once and Read never
    // divides by zero.
    if (header.bufferLength == 0) {
        return 0;
    }
    if (looped && header.loops == kLoopForever) {
        return std::nullopt;
    }
    return passes * header.bufferLength;
}

} // namespace

BlockReader::BlockReader(const WaveHeader& header)
    : data_(header.data), length_(header.bufferLength), total_(TotalOf(header)) {}

std::size_t BlockReader::Read(std::uint8_t* out, std::size_t size) {
    std::size_t copied = 0;
    while (copied < size && !AtEnd()) {
        const std::size_t offset = static_cast<std::size_t>(read_ % length_);
        // Stops at the seam: with length 10 and 8 read, a request for 5 copies 2, then 3 from the
        // start.
        std::size_t chunk = std::min(size - copied, length_ - offset);
        if (total_) {
            chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, *total_ - read_));
        }
        std::memcpy(out + copied, data_ + offset, chunk);
        copied += chunk;
        read_ += chunk;
    }
    return copied;
}

} // namespace kelvaro::audio
