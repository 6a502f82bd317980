// SPDX-License-Identifier: GPL-3.0-or-later
// The play position judged from timing answers: when a block has been heard, and when a stream
// stands still, by the clock.

#include "PlayPosition.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace kelvaro::audio {
namespace {

constexpr pa_usec_t kMs = PA_USEC_PER_MSEC;
constexpr pa_usec_t kStall = PlayPosition::kStallUsec;

TEST(PlayPosition, TheBlockIsHeardOnceThePlayPositionPassedItsLastByte) {
    PlayPosition position;
    position.Start(0);
    position.Written(4000);
    // The first answer places the block: its write index less what was written since the start.
    position.Answer({.readIndex = 8000, .writeIndex = 10000}, 5 * kMs);
    EXPECT_FALSE(position.Heard(4000));
    // The read index has passed the block's end, but the sink still holds the last bytes.
    position.Answer({.readIndex = 10200, .writeIndex = 12000, .sinkLatencyBytes = 400}, 10 * kMs);
    EXPECT_FALSE(position.Heard(4000));
    position.Answer({.readIndex = 10400, .writeIndex = 12000, .sinkLatencyBytes = 400}, 15 * kMs);
    EXPECT_TRUE(position.Heard(4000));
}

TEST(PlayPosition, NoAnswerOrACorruptReadIndexIsNotHeard) {
    PlayPosition position;
    position.Start(0);
    EXPECT_FALSE(position.Heard(0));
    position.Answer({.readIndex = std::nullopt, .writeIndex = 100}, kMs);
    EXPECT_FALSE(position.Heard(0));
}

// A stream's life as answers at given times; Stalled is asked at `asked`.
struct Answer {
    pa_usec_t at;
    std::optional<std::int64_t> readIndex;
    pa_usec_t sinkLatency = 0;
};
struct StallCase {
    const char* name;
    std::vector<Answer> answers;
    std::optional<pa_usec_t> heldAt; // the sink was suspended then
    pa_usec_t asked;
    bool stalled;
};

TEST(PlayPosition, AStallIsAReadIndexThatStandsStillPastTheTimeTheSinkWouldTakeData) {
    const StallCase cases[] = {
        {"no answer at all, just short of the limit", {}, {}, kStall - 1, false},
        {"no answer at all: a stopped server", {}, {}, kStall, true},
        {"answers with a read index that stands still",
         {{100 * kMs, 500}, {400 * kMs, 500}, {900 * kMs, 500}},
         {},
         100 * kMs + kStall,
         true},
        {"a read index that moves", {{100 * kMs, 500}, {900 * kMs, 900}}, {}, 1500 * kMs, false},
        {"a read index that steps back after a rewind",
         {{100 * kMs, 9000}, {900 * kMs, 4000}},
         {},
         1500 * kMs,
         false},
        {"a sink that renders 1.9 s ahead before it takes the first byte",
         {{10 * kMs, 0, 1900 * kMs}, {260 * kMs, 0, 1650 * kMs}},
         {},
         2500 * kMs,
         false},
        {"the same sink, still nothing a second after it was due",
         {{10 * kMs, 0, 1900 * kMs}, {260 * kMs, 0, 1650 * kMs}},
         {},
         1910 * kMs + kStall,
         true},
        {"a suspended sink holds the clock", {{100 * kMs, 500}}, 3000 * kMs, 3500 * kMs, false},
    };
    for (const StallCase& c : cases) {
        PlayPosition position;
        position.Start(0);
        for (const Answer& answer : c.answers) {
            position.Answer({.readIndex = answer.readIndex,
                             .writeIndex = 0,
                             .sinkLatencyUsec = answer.sinkLatency},
                            answer.at);
        }
        if (c.heldAt) {
            position.Hold(*c.heldAt);
        }
        EXPECT_EQ(position.Stalled(c.asked), c.stalled) << c.name;
    }
}

} // namespace
} // namespace kelvaro::audio
