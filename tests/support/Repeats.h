// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a capture holds a block played over and over. A capture is aligned on its first
// non-silent sample, which must be the block's first non-silent sample: the silence a device adds
// before a stream does not matter, while one sample lost or changed does, and a short match is
// never taken for the block.

#include "support/Samples.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kelvaro::test_support {

struct Repeats {
    enum class Found { Silent, InsideTheBlock, Aligned };
    // Silent: nothing but silence from the given sample on. InsideTheBlock: the sound begins
    // fewer samples after that sample than the block's own leading silence.
    Found found = Found::Silent;
    // Where the block's first pass begins in the capture.
    std::size_t start = 0;
    // How many samples from `start` on equal the block played over and over, up to the first
    // that differs or the end of the capture.
    std::size_t matching = 0;
};

// The repeats of `block` in `captured`, aligned from sample `from` of the capture on.
Repeats FindRepeats(const Samples& captured, std::size_t from, const Samples& block);

// The first sample that differs from the block: "sample N (pass P, sample S) is X, not Y".
std::string FirstDifference(const Samples& captured, const Repeats& repeats, const Samples& block);

// Where the capture's sound ends: after its last non-silent sample.
std::size_t EndOfSound(const Samples& samples);

// The captured sound, from the first sample that is not silence to the last, must be `block`
// played over and over: exactly `passes` times when given, else any length of at least
// `minimumPasses` whole passes (a loop cut off by a reset).
::testing::AssertionResult HoldsRepeats(const Samples& captured, const Samples& block,
                                        std::optional<std::uint64_t> passes,
                                        std::uint64_t minimumPasses = 0);

} // namespace kelvaro::test_support
