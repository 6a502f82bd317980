// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency slider's scale and the semitone steps.

#include "signal/Errors.h"
#include "signal/numeric/FrequencyScale.h"
#include "signal/numeric/Semitone.h"

#include <gtest/gtest.h>
#include <set>

namespace kelvaro {
namespace {

// Pins down a logarithmic slider scale and a semitone step that takes text and gives back text.
// The scale is checked by a table in each direction, then by a walk over its whole range. Its
// table values fit position = 1000 * log10(frequency / 2), rounded, so 440 gives 2342. The steps
// multiply or divide by 1.059463 and round, and some tests feed one step's text into the next.
TEST(FrequencyScale, PositionOfAFrequency) {
    const std::pair<int, int> table[] = {{21, 1021},    {22, 1041},    {100, 1699},   {440, 2342},
                                         {1000, 2699},  {1001, 2699},  {1100, 2740},  {2000, 3000},
                                         {10000, 3699}, {19999, 4000}, {20000, 4000}, {21000, 4021},
                                         {21999, 4041}};
    for (const auto& [frequency, position] : table) {
        EXPECT_EQ(SliderPosition(frequency), position) << frequency;
    }
}

TEST(FrequencyScale, FrequencyOfAPosition) {
    // The inverse, 2 * 10^(position / 1000), rounded: 1010 gives 20.47 and so 20, while 1011 gives
    // 20.51 and so 21.
    const std::pair<int, int> table[] = {
        {1000, 20},   {1010, 20},   {1011, 21},   {1100, 25},    {1500, 63},    {1699, 100},
        {2000, 200},  {2342, 440},  {2500, 632},  {2699, 1000},  {2700, 1002},  {3000, 2000},
        {3001, 2005}, {3500, 6325}, {3698, 9978}, {3699, 10001}, {3999, 19954}, {4000, 20000}};
    for (const auto& [position, frequency] : table) {
        EXPECT_EQ(SliderFrequency(position), frequency) << position;
    }
}

TEST(FrequencyScale, TheScaleAsAWhole) {
    std::set<int> frequencies;
    int lastReplaced = 0;
    for (int p = kSliderMinimum; p <= kSliderMaximum; ++p) {
        const int f = SliderFrequency(p);
        frequencies.insert(f);
        // At low frequencies neighbouring positions round to one frequency, which can map back to
        // just one of them. This keeps the highest position that does not survive the round trip.
        if (f > 20 && SliderPosition(f) != p) {
            lastReplaced = p;
        }
    }
    EXPECT_EQ(frequencies.size(), 2079u);
    EXPECT_EQ(*frequencies.begin(), 20);
    EXPECT_EQ(*frequencies.rbegin(), 20000);
    EXPECT_LE(lastReplaced, 2308);
    EXPECT_EQ(SliderPosition(SliderFrequency(1015)), 1021);
    // 1500 gives 63.2, rounded to 63, whose own position is 1498.
    EXPECT_EQ(SliderPosition(SliderFrequency(1500)), 1498);
    EXPECT_EQ(SliderPosition(1059), 2724);
}

// Down from 21 is 19.82, which would round to 20 but gives nothing; up from 18878 is 20000.5 and
// gives nothing either. Shorter results are padded on the left to five characters.
TEST(Semitone, StepsUpAndDownByTheSixDecimalFactor) {
    const struct {
        const char* text;
        std::optional<std::string> up;
        std::optional<std::string> down;
    } table[] = {
        {"20", "   21", std::nullopt},    {"440", "  466", "  415"},
        {"1000", " 1059", "  944"},       {"1059", " 1122", " 1000"},
        {"10000", "10595", " 9439"},      {"18877", "19999", "17818"},
        {"18878", std::nullopt, "17818"}, {"20000", std::nullopt, "18877"},
        {"21", "   22", std::nullopt},    {"22", "   23", "   21"},
        {" 1000", " 1059", "  944"},      {"1000 Hz", " 1059", "  944"},
        {"-2000", "-2119", std::nullopt}, {"", "    0", std::nullopt},
    };
    for (const auto& row : table) {
        EXPECT_EQ(SemitoneStep(row.text, SemitoneDirection::Up), row.up) << row.text;
        EXPECT_EQ(SemitoneStep(row.text, SemitoneDirection::Down), row.down) << row.text;
    }
}

TEST(Semitone, UpThenDownGivesBackEveryFrequencyInRange) {
    // Rounding the step up errs by at most 0.5, and the division shrinks that below 0.5, so f
    // comes back. The loop starts at 21 because 20 steps up to 21, which has no step down.
    for (int f = 21; f <= 18877; ++f) {
        const auto up = SemitoneStep(std::to_string(f), SemitoneDirection::Up);
        ASSERT_TRUE(up) << f;
        const auto back = SemitoneStep(*up, SemitoneDirection::Down);
        ASSERT_TRUE(back) << f;
        ASSERT_EQ(std::stoi(*back), f);
    }
    // The other order may drift, as the multiplication enlarges the rounding error: 27 goes down
    // to 25 (25.48), and 25 goes up to 26 (26.49).
    EXPECT_EQ(SemitoneStep(*SemitoneStep("27", SemitoneDirection::Down), SemitoneDirection::Up),
              "   26");
}

TEST(Semitone, ResultsBeyondTheRangesRaise) {
    EXPECT_THROW(SemitoneStep("-2100000000", SemitoneDirection::Up), InvalidOperationError);
    EXPECT_THROW(SemitoneStep("2300000000", SemitoneDirection::Down), InvalidOperationError);
    EXPECT_THROW(SemitoneStep("1e39", SemitoneDirection::Down), FloatOverflowError);
    // The limit applies to the result, not the input: 2200000000 is beyond a 32-bit int, but its
    // step down fits.
    EXPECT_EQ(SemitoneStep("-2000000000", SemitoneDirection::Up), "-2118926000");
    EXPECT_EQ(SemitoneStep("2200000000", SemitoneDirection::Down), "2076523673");
}

} // namespace
} // namespace kelvaro
