// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WaveOut.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvaro::audio {

// Walks a lent block pass after pass, as its loop count says, handing out its bytes in order:
// the seam between two passes is sample-exact. Used on the device's own thread only.
class BlockReader {
public:
    explicit BlockReader(const WaveHeader& header);

    // Copies up to `size` of the next bytes to `out`; returns 0 only once everything is read.
    std::size_t Read(std::uint8_t* out, std::size_t size);
    // The bytes of all passes together; none for a block that plays until reset.
    std::optional<std::uint64_t> TotalBytes() const { return total_; }
    std::uint64_t BytesRead() const { return read_; }
    bool AtEnd() const { return total_ && read_ >= *total_; }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::optional<std::uint64_t> total_;
    std::uint64_t read_ = 0;
};

} // namespace kelvaro::audio
