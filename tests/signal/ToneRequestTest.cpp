// SPDX-License-Identifier: GPL-3.0-or-later
#include "signal/numeric/ToneRequest.h"

#include "signal/Errors.h"

#include <gtest/gtest.h>

namespace kelvaro {
namespace {

// Reads tone settings, which are text, into the numbers of a ToneRequest and checks the results or
// the exact error message. Sweep prepares settings in sweep mode, and MessageOf runs
// ReadToneRequest and returns the message of the expected error type. Several tests put unreadable
// text in more than one field, so that the message tells which field is read first or which is not
// read at all.
ToneSettings Sweep(std::string duration, std::string init, std::string final) {
    ToneSettings settings;
    settings.ConstantMode = false;
    settings.Duration = std::move(duration);
    settings.InitFrequency = std::move(init);
    settings.FinalFrequency = std::move(final);
    return settings;
}

// Catches only E: an error of another type leaves the function and fails the test, so the type is
// checked along with the message.
template <class E>
std::string MessageOf(const ToneSettings& settings) {
    try {
        ReadToneRequest(settings);
    } catch (const E& error) {
        return error.what();
    }
    return "(no error)";
}

// The amplitude is 10^(level / 20). A Float48 has 40 significant bits and fits a double exactly,
// so the values can be compared for equality; 0.10000000000002274 is 0.1 after such a store.
TEST(ToneRequest, LevelBecomesALinearAmplitudeThroughTwoFloat48Stores) {
    const struct {
        const char* level;
        double amplitude;
    } cases[] = {
        {"0", 1.0},
        {"", 1.0},
        {"-6", 0.5011872336272063},
        {"-20", 0.10000000000002274},
        {"-100", 0.000009999999999996123},
        {"-6 ", 0.5011872336272063}, // the sign is kept before a trailing blank
        {"-6dB", 0.5011872336272063},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<double>(LinearAmplitudeOf(c.level).ToExtended()), c.amplitude)
            << c.level;
    }
    EXPECT_EQ(LinearAmplitudeOf("0").ToExtended(), 1.0L);
}

TEST(ToneRequest, LevelOverflowsPastTheFloat48Range) {
    // 764 dB is 10^38.2 = 1.58e38, still below the type's limit of about 1.7e38; 765 dB is
    // 1.78e38.
    EXPECT_NO_THROW(LinearAmplitudeOf("764"));
    // 1e38 fits as a level but its amplitude does not; 1e39 and -1e39 already fail as levels.
    for (const char* level : {"765", "1e38", "1e39", "-1e39", "1e5000"}) {
        EXPECT_THROW(LinearAmplitudeOf(level), FloatOverflowError) << level;
    }
    // This level can be stored, and its amplitude is so small that it becomes 0 without an error.
    EXPECT_EQ(LinearAmplitudeOf("-1e38").ToExtended(), 0.0L);
}

TEST(ToneRequest, ConstantModeReadsOnlyTheFrequency) {
    ToneSettings settings;
    settings.Frequency = "440";
    // None of these three is a number, so reading any of them would raise an error.
    settings.Duration = "x";
    settings.InitFrequency = "y";
    settings.FinalFrequency = "z";
    settings.WaveIndex = 2;
    const ToneRequest request = ReadToneRequest(settings);
    EXPECT_EQ(request.SampleCount, 44100);
    EXPECT_EQ(request.StartFrequency, 440);
    EXPECT_EQ(request.FrequencySpan, 0);
    EXPECT_EQ(request.WaveIndex, 2);

    settings.Frequency = "12ab";
    EXPECT_EQ(MessageOf<ConvertError>(settings), "'12ab' is not a valid integer value");
}

TEST(ToneRequest, SweepModeReadsDurationThenStartThenEnd) {
    ToneSettings settings = Sweep("3", "100", "10000");
    settings.Frequency = "not a number";
    const ToneRequest request = ReadToneRequest(settings);
    EXPECT_EQ(request.SampleCount, 132300);
    EXPECT_EQ(request.StartFrequency, 100);
    EXPECT_EQ(request.FrequencySpan, 9900);

    // All three fields are bad and the duration is reported. Unlike the level, an integer may not
    // have a trailing blank.
    EXPECT_EQ(MessageOf<ConvertError>(Sweep("3 ", "a", "b")), "'3 ' is not a valid integer value");
    EXPECT_EQ(MessageOf<ConvertError>(Sweep("3", "a", "b")), "'a' is not a valid integer value");
    EXPECT_EQ(MessageOf<ConvertError>(Sweep("3", "1", "")), "'' is not a valid integer value");
    EXPECT_EQ(ReadToneRequest(Sweep("0", "1", "2")).SampleCount, 0);
    // A negative duration passes here, and a falling sweep has a negative span.
    EXPECT_EQ(ReadToneRequest(Sweep("-2", "10000", "100")).FrequencySpan, -9900);
}

TEST(ToneRequest, LevelErrorComesBeforeTheIntegerErrors) {
    ToneSettings settings = Sweep("x", "y", "z");
    // 800 dB would be an amplitude of 10^40.
    settings.Level = "800";
    EXPECT_EQ(MessageOf<FloatOverflowError>(settings), "Floating point overflow");
}

TEST(ToneRequest, ValuesABufferCannotHoldAreRefusedWithTheirText) {
    // 48695 * 44100 = 2147449500 still fits a signed 32-bit count; one second more makes
    // 2147493600, which does not.
    EXPECT_EQ(ReadToneRequest(Sweep("48695", "1", "2")).SampleCount, 48695 * 44100);
    EXPECT_EQ(MessageOf<RangeError>(Sweep("48696", "1", "2")),
              "Duration '48696' is out of range: a sweep lasts at most 48695 seconds");
    // The limit holds for negative durations too, although smaller ones are accepted.
    EXPECT_EQ(MessageOf<RangeError>(Sweep("-48696", "1", "2")),
              "Duration '-48696' is out of range: a sweep lasts at most 48695 seconds");
    // The span is the end minus the start: 2147483647 just fits, while the next two cases give
    // 2147483649 and -2147483652.
    EXPECT_EQ(ReadToneRequest(Sweep("1", "-2147483647", "0")).FrequencySpan, 2147483647);
    EXPECT_EQ(MessageOf<RangeError>(Sweep("1", "-2147483648", "1")),
              "Frequencies '-2147483648' and '1' are too far apart for a sweep");
    EXPECT_EQ(MessageOf<RangeError>(Sweep("1", "2147483647", "-5")),
              "Frequencies '2147483647' and '-5' are too far apart for a sweep");
}

} // namespace
} // namespace kelvaro
