// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Repeats.h"

#include <algorithm>
#include <iterator>

namespace kelvaro::test_support {

namespace {

// Decides whether a capture is a block played over and over, by lining up the first non-zero
// sample of each and comparing from there. FindRepeats does the alignment and counts the matching
// samples; HoldsRepeats turns that count and the length of the sound into a test result, with
// FirstDifference wording a mismatch. The block must not be empty, since its size is used as a
// divisor.
bool IsSound(std::int16_t sample) {
    return sample != 0;
}

// The index counts from the start of `samples`, not from `from`, and equals samples.size() when
// the rest is silent.
std::size_t FirstSound(const Samples& samples, std::size_t from) {
    return static_cast<std::size_t>(
        std::find_if(samples.begin() + static_cast<std::ptrdiff_t>(from), samples.end(), IsSound) -
        samples.begin());
}

} // namespace

Repeats FindRepeats(const Samples& captured, std::size_t from, const Samples& block) {
    Repeats repeats;
    const std::size_t first = FirstSound(captured, from);
    if (first == captured.size()) {
        return repeats;
    }
    const std::size_t lead = FirstSound(block, 0);
    // Checked before the subtraction below, which is unsigned and would wrap if the capture had
    // less silence than the block's lead.
    if (first - from < lead) {
        repeats.found = Repeats::Found::InsideTheBlock;
        return repeats;
    }
    repeats.found = Repeats::Found::Aligned;
    repeats.start = first - lead;
    // The count may run on into the silence after the sound: three passes of {0, 5, 9, -3, -7, 0}
    // followed by zeros match 19 samples, not 18, as the next pass would also begin with 0.
    while (repeats.start + repeats.matching < captured.size() &&
           captured[repeats.start + repeats.matching] == block[repeats.matching % block.size()]) {
        ++repeats.matching;
    }
    return repeats;
}

// Call this only when a sample differs before the capture ends, as it reads the one at start +
// matching. Passes and samples count from 0: with a block of 6, matching = 14 is pass 2, sample 2.
std::string FirstDifference(const Samples& captured, const Repeats& repeats, const Samples& block) {
    const std::size_t i = repeats.matching;
    return "sample " + std::to_string(i) + " (pass " + std::to_string(i / block.size()) +
           ", sample " + std::to_string(i % block.size()) + ") is " +
           std::to_string(captured[repeats.start + i]) + ", not " +
           std::to_string(block[i % block.size()]);
}

// The base() of a reverse iterator points one past the element found, so a silent capture gives 0.
std::size_t EndOfSound(const Samples& samples) {
    return static_cast<std::size_t>(std::find_if(samples.rbegin(), samples.rend(), IsSound).base() -
                                    samples.begin());
}

::testing::AssertionResult HoldsRepeats(const Samples& captured, const Samples& block,
                                        std::optional<std::uint64_t> passes,
                                        std::uint64_t minimumPasses) {
    const Repeats repeats = FindRepeats(captured, 0, block);
    if (repeats.found == Repeats::Found::Silent) {
        // An absent `passes` does not equal 0, so silence fails then, even with a minimum of 0.
        return passes == 0u ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure() << "the capture is silent";
    }
    if (repeats.found == Repeats::Found::InsideTheBlock) {
        return ::testing::AssertionFailure() << "the capture begins inside the block";
    }
    const std::uint64_t heard = EndOfSound(captured) - repeats.start;
    if (repeats.matching < heard) {
        return ::testing::AssertionFailure()
               << "of the sound, " << FirstDifference(captured, repeats, block);
    }
    // The block may end in zeros: the sound ends where the block's last non-zero sample does.
    const std::uint64_t tail = block.size() - EndOfSound(block);
    if (passes) {
        // Three passes of a block of 6 that ends in one zero should sound for 17 samples. Zero
        // passes take no tail off, which would wrap below zero.
        const std::uint64_t expected = *passes * block.size() - (*passes ? tail : 0);
        if (heard != expected) {
            return ::testing::AssertionFailure()
                   << "heard " << heard << " samples, not " << *passes << " passes of "
                   << block.size() << " (" << expected << ")";
        }
    } else if (heard < minimumPasses * block.size()) {
        return ::testing::AssertionFailure()
               << "heard " << heard << " samples, fewer than " << minimumPasses << " passes";
    }
    return ::testing::AssertionSuccess();
}

} // namespace kelvaro::test_support
