// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison of a capture with a block played over and over: a capture with one sample
// changed, lost or added never passes.
#include "support/Repeats.h"

#include <gtest/gtest.h>

namespace kelvaro::test_support {
namespace {

// A block that starts and ends in silence, as a sine pass does.
const Samples kBlock{0, 5, 9, -3, -7, 0};

// `lead` samples of silence, the block `passes` times, 20 samples of silence.
Samples Heard(std::size_t lead, int passes) {
    Samples heard(lead, 0);
    for (int i = 0; i < passes; ++i) {
        heard.insert(heard.end(), kBlock.begin(), kBlock.end());
    }
    heard.insert(heard.end(), 20, 0);
    return heard;
}

TEST(Repeats, EveryChangedLostOrAddedSampleFails) {
    const Samples heard = Heard(10, 3);
    ASSERT_TRUE(HoldsRepeats(heard, kBlock, 3));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        Samples changed = heard;
        ++changed[i];
        EXPECT_FALSE(HoldsRepeats(changed, kBlock, 3)) << "changed " << i;
        EXPECT_FALSE(HoldsRepeats(changed, kBlock, std::nullopt, 1)) << "changed " << i;
        if (heard[i] != 0) {
            Samples lost = heard;
            lost.erase(lost.begin() + static_cast<std::ptrdiff_t>(i));
            EXPECT_FALSE(HoldsRepeats(lost, kBlock, 3)) << "lost " << i;
        }
    }
}

TEST(Repeats, PassesAreCountedFromTheFirstSound) {
    const struct {
        Samples heard;
        std::optional<std::uint64_t> passes;
        std::uint64_t minimumPasses;
        bool holds;
    } cases[] = {
        {Heard(0, 2), 2, 0, true},
        {Heard(0, 2), 3, 0, false},
        {Heard(0, 2), 1, 0, false},
        {Heard(0, 3), std::nullopt, 2, true},
        {Heard(0, 2), std::nullopt, 3, false},
        {Heard(0, 0), 0, 0, true},
        {Heard(0, 0), 1, 0, false},
        // The sound begins earlier than the block's own leading silence allows.
        {Samples{5, 9, -3, -7, 0}, 1, 0, false},
        // A loop cut off by a reset, in the middle of its third pass.
        {Samples{0, 5, 9, -3, -7, 0, 0, 5, 9, -3, -7, 0, 0, 5, 9}, std::nullopt, 2, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bool(HoldsRepeats(c.heard, kBlock, c.passes, c.minimumPasses)), c.holds)
            << ::testing::PrintToString(c.heard);
    }
}

} // namespace
} // namespace kelvaro::test_support
