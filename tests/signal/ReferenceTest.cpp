// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesis against the independent MPFR model, whole buffer by whole buffer. A sample may
// differ by one only where v lies within a rounding error of a half (the platform's sinl, atanl
// and powl may return the other neighbour of the exact value); anything else is a fault, such as
// a step computed in double or a Float48 store skipped.

#include "Reference.h"

#include "BufferCase.h"
#include "signal/Synthesis.h"
#include "signal/numeric/Phase.h"
#include "signal/numeric/SampleSteps.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kelvaro {
namespace {

// Compares the program with the reference model in three stages: constants, linear amplitudes,
// then complete sample buffers. The first two demand exact equality, so a mismatch there points to
// the cause of differences further on. For the buffers, a BufferCase is turned into a request for
// SynthesizeTone and into a reference::Case with the same numbers, and the two outputs are walked
// side by side.
TEST(Reference, ConstantsAreTheNearestExtendedValues) {
    EXPECT_EQ(kTwoPi, reference::TwoPi());
    EXPECT_EQ(kSecondsPerSample, reference::OneOver44100());
    EXPECT_EQ(kOneOverPi, reference::OneOverPi());
    EXPECT_EQ(0xc.ccccccccccccccdp-8L, reference::OneTwentieth());
}

// The program starts from the text and the model from strtod's double, and both must arrive at the
// same 40-bit value. The levels 764 and -764 lie close to the two ends of the Float48 range.
TEST(Reference, LinearAmplitudes) {
    for (const char* level :
         {"0", "-6", "-20", "-37.5", "-96", "-100", "6", "-0.1", "764", "-764"}) {
        EXPECT_EQ(LinearAmplitudeOf(level).ToExtended(),
                  reference::LinearAmplitude(std::strtod(level, nullptr)))
            << level;
    }
}

class ReferenceBuffers : public testing::TestWithParam<BufferCase> {};

// Differences are sorted into two kinds: a near half is counted and tolerated, anything else is a
// fault.
TEST_P(ReferenceBuffers, EverySampleAgrees) {
    const BufferCase& c = GetParam();
    const ToneRequest request = RequestOf(c);

    SignalStream stream;
    SynthesizeTone(request, stream);
    const auto count = static_cast<std::size_t>(request.SampleCount);
    // A fatal check, because the loop below reads 2 * count bytes without testing the size again.
    ASSERT_EQ(stream.Size(), 2 * count);

    // The model reads the wave as 0 sine, 1 square and 2 triangle, so IndexOf must follow that
    // numbering.
    const reference::Case model{c.name,
                                IndexOf(c.wave),
                                request.SampleCount,
                                request.StartFrequency,
                                request.FrequencySpan,
                                std::strtod(c.level, nullptr)};
    std::vector<reference::Sample> expected(count);
    // hardware_concurrency may return 0, which Synthesize would divide by; the maximum keeps it at
    // one or more.
    reference::Synthesize(model, expected.data(),
                          static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));

    const auto bytes = stream.Bytes();
    int nearHalves = 0;
    int faults = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // The low byte comes first. The bytes FF FF combine to 65535, which the cast turns into
        // -1.
        const auto actual = static_cast<std::int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
        if (actual == expected[k].rounded) {
            continue;
        }
        const double v = expected[k].value;
        // Subtracting the floor gives a fraction from 0 up to 1 for negative values too: -2.5
        // leaves 0.5. With v = 3.4999999 a result of 4 instead of 3 is accepted; with v = 3.2 it
        // isn't.
        const bool nearHalf = std::abs(std::abs(v - std::floor(v)) - 0.5) < 1e-6 &&
                              std::abs(actual - expected[k].rounded) == 1;
        nearHalves += nearHalf;
        // The increment runs for each fault, but just the first five are printed, so a wholly
        // wrong buffer doesn't flood the log and the total stays right.
        if (!nearHalf && ++faults <= 5) {
            ADD_FAILURE() << c.name << ": sample " << k + 1 << " is " << actual << ", expected "
                          << expected[k].rounded << " (v = " << v << ")";
        }
    }
    EXPECT_EQ(faults, 0) << c.name;
    // Stored in the test report without a limit, so a change in the number of tolerated samples
    // can be seen there.
    RecordProperty("near_halves", nearHalves);
}

// Several levels are picked for what rounding and clamping do to them. At -96 dB the square's
// amplitude is about 0.52 and rounds to 1, while at -100 dB the peak is about 0.33 and rounds to
// 0. At -764 dB the sine is silent, and at 764 dB the square is clamped throughout; 6 dB nearly
// doubles the amplitude, so the peaks clip.
constexpr BufferCase kCases[] = {
    {"sine_1000", Waveform::Sine, 0, 1000, 1000, "0"},
    {"square_1000", Waveform::Square, 0, 1000, 1000, "0"},
    {"triangle_1000", Waveform::Triangle, 0, 1000, 1000, "0"},
    {"sine_15000", Waveform::Sine, 0, 15000, 15000, "0"},
    {"sine_22000", Waveform::Sine, 0, 22000, 22000, "0"},
    {"square_22000", Waveform::Square, 0, 22000, 22000, "0"},
    {"triangle_22000", Waveform::Triangle, 0, 22000, 22000, "0"},
    {"sine_441_minus6", Waveform::Sine, 0, 441, 441, "-6"},
    {"triangle_440_minus37_5", Waveform::Triangle, 0, 440, 440, "-37.5"},
    {"square_1_minus96", Waveform::Square, 0, 1, 1, "-96"},
    {"sine_10_minus100", Waveform::Sine, 0, 10, 10, "-100"},
    {"triangle_19999_minus100", Waveform::Triangle, 0, 19999, 19999, "-100"},
    {"sine_1000_plus6", Waveform::Sine, 0, 1000, 1000, "6"},
    {"triangle_3000_plus6", Waveform::Triangle, 0, 3000, 3000, "6"},
    {"square_0", Waveform::Square, 0, 0, 0, "-20"},
    {"sine_negative_1000", Waveform::Sine, 0, -1000, -1000, "0"},
    {"sine_tiny_amplitude", Waveform::Sine, 0, 1000, 1000, "-764"},
    {"square_huge_amplitude", Waveform::Square, 0, 1000, 1000, "764"},
    {"sine_sweep_default", Waveform::Sine, 3, 100, 10000, "0"},
    {"square_sweep_default", Waveform::Square, 3, 100, 10000, "0"},
    {"triangle_sweep_default", Waveform::Triangle, 3, 100, 10000, "0"},
    {"sine_sweep_falling", Waveform::Sine, 3, 10000, 100, "-6"},
    {"square_sweep_falling", Waveform::Square, 3, 10000, 100, "0"},
    {"triangle_sweep_falling", Waveform::Triangle, 3, 10000, 100, "-37.5"},
    {"sine_sweep_audio_band", Waveform::Sine, 10, 20, 20000, "-0.1"},
    {"triangle_sweep_through_zero", Waveform::Triangle, 2, -5000, 5000, "0"},
    {"sine_sweep_huge_span", Waveform::Sine, 1, 1, 2147483647, "0"},
    {"sine_sweep_120s", Waveform::Sine, 120, 100, 10000, "0"},
    {"square_sweep_120s", Waveform::Square, 120, 100, 10000, "0"},
    {"triangle_sweep_120s", Waveform::Triangle, 120, 100, 10000, "0"},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores, hence minus37_5 and not -37.5.
INSTANTIATE_TEST_SUITE_P(Cases, ReferenceBuffers, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace kelvaro
