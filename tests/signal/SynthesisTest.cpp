// SPDX-License-Identifier: GPL-3.0-or-later
#include "signal/Synthesis.h"

#include "signal/Errors.h"
#include "signal/numeric/SampleSteps.h"

#include <cmath>
#include <cstddef>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <span>
#include <vector>

namespace kelvaro {
namespace {

// Renders tones and sweeps from their text settings and checks the 16-bit samples that arrive in
// the stream. Tone and Sweep build the settings, Render passes them through ReadToneRequest and
// SynthesizeTone, and SamplesOf turns the bytes into numbers that the tests compare with worked
// values. Other tests call the square, triangle and rounding steps directly. The last ones give
// SynthesizeTone a stream that already holds bytes, or a listener that is told of each piece, to
// check where the samples land and what an error leaves behind.
constexpr Waveform kSine = Waveform::Sine;
constexpr Waveform kSquare = Waveform::Square;
constexpr Waveform kTriangle = Waveform::Triangle;

// ConstantMode is left at its default, which the tests rely on to be the constant tone; Sweep has
// to clear it.
ToneSettings Tone(std::string frequency, std::string level, Waveform wave) {
    ToneSettings settings;
    settings.Frequency = std::move(frequency);
    settings.Level = std::move(level);
    settings.WaveIndex = IndexOf(wave);
    return settings;
}

ToneSettings Sweep(std::string duration, std::string init, std::string final, Waveform wave) {
    ToneSettings settings;
    settings.ConstantMode = false;
    settings.Duration = std::move(duration);
    settings.InitFrequency = std::move(init);
    settings.FinalFrequency = std::move(final);
    settings.WaveIndex = IndexOf(wave);
    return settings;
}

SignalStream Render(const ToneSettings& settings) {
    SignalStream stream;
    SynthesizeTone(ReadToneRequest(settings), stream);
    return stream;
}

// Samples numbered from 1, as the synthesis numbers them.
std::vector<int> SamplesOf(const ToneSettings& settings) {
    const SignalStream stream = Render(settings);
    const auto bytes = stream.Bytes();
    // The extra zero in front makes s[m] the sample m, so a one-second tone gives 44101 entries
    // and checks over all samples start at begin() + 1.
    std::vector<int> samples{0};
    // Comparing i + 1 with the size keeps an empty stream out of the loop, where size() - 1 would
    // wrap round.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first, and the cast to 16 bits restores the sign: 0x2D and 0x12 make
        // 0x122D, which is 4653.
        samples.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return samples;
}

TEST(Synthesis, ConstantSineAtFullScale) {
    const SignalStream stream = Render(Tone("1000", "0", kSine));
    // One second at 44100 samples of two bytes each.
    ASSERT_EQ(stream.Size(), 88200u);
    EXPECT_EQ(stream.Bytes()[0], 0x2D);
    EXPECT_EQ(stream.Bytes()[1], 0x12);
    EXPECT_EQ(stream.Bytes()[2], 0xFB);
    EXPECT_EQ(stream.Bytes()[3], 0x23);
    const auto s = SamplesOf(Tone("1000", "0", kSine));
    EXPECT_EQ(std::vector<int>(s.begin() + 1, s.begin() + 6),
              (std::vector<int>{4653, 9211, 13583, 17679, 21418}));
    // Sample 11 lies at 11000 / 44100 = 0.2494 of a period, so close to the peak that it rounds to
    // full scale.
    EXPECT_EQ(s[11], 32767);
    // One sample before the end of the last whole period, so it mirrors sample 1.
    EXPECT_EQ(s[44099], -4653);
    EXPECT_EQ(s[44100], 0);
}

TEST(Synthesis, ConstantSineAtMinusSixDecibels) {
    const auto s = SamplesOf(Tone("1000", "-6", kSine));
    EXPECT_EQ(std::vector<int>(s.begin() + 1, s.begin() + 4), (std::vector<int>{2332, 4617, 6808}));
    // The amplitude is 10^(-6/20) = 0.50119, and 0.50119 * 32767 = 16422.4.
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 16422);
}

// A period is 44.1 samples, so the sign changes after 22.05 samples: 1 to 22 are high, 23 to 44
// low, and 45 opens the next period.
TEST(Synthesis, ConstantSquareHoldsOnlyFullScale) {
    const auto s = SamplesOf(Tone("1000", "0", kSquare));
    for (std::size_t m = 1; m <= 22; ++m) {
        EXPECT_EQ(s[m], 32767) << m;
    }
    for (std::size_t m = 23; m <= 44; ++m) {
        EXPECT_EQ(s[m], -32767) << m;
    }
    EXPECT_EQ(s[45], 32767);
    for (std::size_t m = 1; m < s.size(); ++m) {
        // Neither a zero at a crossing nor -32768 may occur.
        ASSERT_EQ(std::abs(s[m]), 32767) << m;
    }
}

TEST(Synthesis, ConstantTriangle) {
    const auto s = SamplesOf(Tone("1000", "0", kTriangle));
    // The triangle climbs by 4 * 1000 / 44100 of full scale per sample, which is 2972.06 units.
    EXPECT_EQ(std::vector<int>(s.begin() + 1, s.begin() + 4), (std::vector<int>{2972, 5944, 8916}));
    EXPECT_EQ(s[11], 32693);
    // Past the peak at 11.025 samples the value falls: 2 - 48 / 44.1 = 0.91156, times 32767 is
    // 29869.2.
    EXPECT_EQ(s[12], 29869);
}

// The limit is half a unit: -97 dB gives 32767 * 10^(-4.85) = 0.46, which rounds to 0, while -96
// dB gives 0.52, which rounds to 1.
TEST(Synthesis, LowLevelsReachOneUnitThenSilence) {
    for (const Waveform wave : {kSine, kSquare, kTriangle}) {
        for (const char* level : {"-97", "-100"}) {
            const auto s = SamplesOf(Tone("1000", level, wave));
            EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int v) { return v == 0; }))
                << IndexOf(wave) << " " << level;
        }
    }
    const auto s = SamplesOf(Tone("1000", "-96", kSquare));
    EXPECT_TRUE(std::all_of(s.begin() + 1, s.end(), [](int v) { return v == 1 || v == -1; }));
}

TEST(Synthesis, SamplesBeyondFullScaleAreClipped) {
    const auto s = SamplesOf(Tone("1000", "+6", kSine));
    // At +6 dB the sine would reach about 65379 units, so its tops are cut at 32767. The lower
    // limit is -32767, which keeps the range symmetric.
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 32767);
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), -32767);
    const auto loud = SamplesOf(Tone("1000", "200", kSquare));
    EXPECT_TRUE(
        std::all_of(loud.begin() + 1, loud.end(), [](int v) { return v == 32767 || v == -32767; }));
    const auto trailingBlank = SamplesOf(Tone("1000", "-6 ", kSine));
    EXPECT_EQ(trailingBlank[1], 2332); // -6 dB, not +6 dB
}

TEST(Synthesis, EmptyBuffers) {
    // A duration of zero or less is no error; it yields a stream without samples.
    EXPECT_EQ(Render(Sweep("0", "100", "10000", kSine)).Size(), 0u);
    EXPECT_EQ(Render(Sweep("-3", "100", "10000", kSine)).Size(), 0u);
    // An index that names no waveform, as a preset or a script may give it.
    for (const WaveformIndex index : {-1, 3, 1000, std::numeric_limits<WaveformIndex>::min()}) {
        ToneSettings settings = Tone("1000", "0", kSine);
        settings.WaveIndex = index;
        // An unknown index ends in an empty stream, not in an exception.
        EXPECT_EQ(Render(settings).Size(), 0u) << index;
    }
}

TEST(Synthesis, ConstantToneIgnoresDuration) {
    ToneSettings settings = Tone("1000", "0", kSine);
    settings.Duration = "10";
    // Ten seconds would be 882000 bytes; the constant tone stays at one second.
    EXPECT_EQ(Render(settings).Size(), 88200u);
}

TEST(Synthesis, DefaultSweepLength) {
    for (const Waveform wave : {kSine, kSquare, kTriangle}) {
        EXPECT_EQ(Render(Sweep("3", "100", "10000", wave)).Size(), 264600u) << IndexOf(wave);
    }
}

// The frequency near sample m, from the zero crossings in a window around it.
double FrequencyNear(const std::vector<int>& s, std::size_t m, std::size_t window) {
    int crossings = 0;
    for (std::size_t i = m - window; i < m; ++i) {
        // Zero counts as positive, so a sample that is exactly 0 on the way up is not counted as
        // two crossings.
        crossings += (s[i] >= 0) != (s[i + 1] >= 0);
    }
    return crossings / 2.0 * 44100.0 / static_cast<double>(window);
}

TEST(Synthesis, EveryWaveformSweepsFromTheStartToTheEndFrequency) {
    for (const Waveform wave : {kSine, kSquare, kTriangle}) {
        const auto rising = SamplesOf(Sweep("3", "100", "10000", wave));
        // The sweep has 132300 samples. Adding half the window to its middle, 66150, centres the
        // window there, where a linear sweep has the mean of both frequencies, 5050 Hz.
        EXPECT_NEAR(FrequencyNear(rising, 66150 + 2205, 4410), 5050, 100) << IndexOf(wave);
        // Over the last 441 samples the frequency still moves by 33 Hz and one crossing is worth
        // 50 Hz, hence the wider tolerance.
        EXPECT_NEAR(FrequencyNear(rising, 132300, 441), 10000, 150) << IndexOf(wave);
        const auto falling = SamplesOf(Sweep("3", "10000", "100", wave));
        EXPECT_NEAR(FrequencyNear(falling, 441, 441), 10000, 150) << IndexOf(wave);
        EXPECT_NEAR(FrequencyNear(falling, 66150 + 2205, 4410), 5050, 100) << IndexOf(wave);
    }
}

// A whole number of hertz completes whole periods in one second, so the last sample is back at
// zero and the tone can repeat without a jump. The square is left out because it has no zero
// value.
TEST(Synthesis, ConstantToneHoldsWholePeriods) {
    for (const Waveform wave : {kSine, kTriangle}) {
        for (const char* frequency : {"1000", "441", "15000", "22000"}) {
            const auto s = SamplesOf(Tone(frequency, "0", wave));
            EXPECT_EQ(s[44100], 0) << IndexOf(wave) << " " << frequency;
        }
    }
}

TEST(Synthesis, SquareAndTriangleValues) {
    EXPECT_EQ(SquareValue(Float48(0.0L)), 1);
    // SquareValue takes a sine that is already stored as Float48. A magnitude of 2^-130 is too
    // small for that type and becomes 0, which counts as positive; 2^-120 survives and keeps its
    // sign.
    EXPECT_EQ(SquareValue(Float48(0x1p-130L)), 1);
    EXPECT_EQ(SquareValue(Float48(-0x1p-130L)), 1); // vanishes in the store
    EXPECT_EQ(SquareValue(Float48(-0x1p-120L)), -1);
    EXPECT_EQ(SquareValue(Float48(-1.0L)), -1);

    EXPECT_EQ(TriangleValue(Float48(0.0L)).ToExtended(), 0.0L);
    // TriangleValue takes a phase. The constant is 2 pi, so this is the quarter period as Float48
    // stores it, and there the triangle has to reach its peak exactly.
    const long double quarter = Float48(0x6.487ed5110b4611a8p+0L / 4).ToExtended();
    EXPECT_EQ(TriangleValue(Float48(quarter)).ToExtended(), 1.0L);
    EXPECT_EQ(TriangleValue(Float48(-quarter)).ToExtended(), -1.0L);
    // Away from the first peaks the rounding of the stored phase may show, so these two are
    // compared with a tolerance.
    EXPECT_NEAR(static_cast<double>(TriangleValue(Float48(quarter / 2)).ToExtended()), 0.5, 1e-11);
    EXPECT_NEAR(static_cast<double>(TriangleValue(Float48(3 * quarter)).ToExtended()), -1, 1e-11);
}

TEST(Synthesis, RoundingSendsHalvesToEven) {
    EXPECT_EQ(RoundToSample(16383.5L), 16384);
    EXPECT_EQ(RoundToSample(2.5L), 2);
    EXPECT_EQ(RoundToSample(-0.5L), 0);
    EXPECT_EQ(RoundToSample(-2.5L), -2);
    EXPECT_EQ(RoundToSample(32767.4L), 32767);
    // To even this would be 32768, so the limit has to hold for the rounded value too.
    EXPECT_EQ(RoundToSample(32767.5L), 32767);
    EXPECT_EQ(RoundToSample(-32768.0L), -32767);
    EXPECT_EQ(RoundToSample(40000.0L), 32767);
    // Far outside the integer types, so the value must be limited before it could be converted to
    // one.
    EXPECT_EQ(RoundToSample(-1e30L), -32767);
}

// The room for the whole signal is made before its first sample is written: the stream's buffer
// is already the final one when the first piece is told, and does not move while the pieces fill
// it, whether one thread computes them or several. The stream starts with a byte and no room to
// spare, so that any growth on the way would move its buffer.
TEST(Synthesis, ReservesTheWholeBufferFirst) {
    for (const std::int32_t count : {60000, 300000}) {
        // The request is filled in directly, because a constant tone read from settings always has
        // 44100 samples and the test needs other counts.
        ToneRequest request;
        request.SampleCount = count;
        request.StartFrequency = 1000;
        request.WaveIndex = IndexOf(kSine);
        request.LinearAmplitude = Float48(1.0L);
        SignalStream stream;
        stream.Write(std::vector<std::uint8_t>{0x5A});
        std::mutex mutex;
        std::vector<const std::uint8_t*> buffers; // the stream's bytes as each piece is told
        SynthesizeTone(request, stream, [&](std::size_t, std::span<const std::uint8_t>) {
            // The listener may be called from several threads at once, and push_back on the shared
            // vector needs the lock.
            const std::lock_guard lock(mutex);
            buffers.push_back(stream.Bytes().data());
        });
        ASSERT_EQ(stream.Size(), 1 + 2 * static_cast<std::size_t>(count));
        EXPECT_EQ(stream.Bytes()[0], 0x5A);
        // With a single piece there would be no later moment at which a moved buffer could show.
        ASSERT_GE(buffers.size(), 2u) << count;
        for (const std::uint8_t* buffer : buffers) {
            EXPECT_EQ(buffer, stream.Bytes().data()) << count;
        }
    }
}

TEST(Synthesis, ABufferThatCannotBeHadRaisesTheStreamError) {
    SignalStream stream;
    try {
        stream.Reserve(SIZE_MAX);
        ADD_FAILURE() << "no error";
    } catch (const StreamError& error) {
        EXPECT_STREQ(error.what(), "Out of memory while expanding memory stream");
    }
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer aborts on a failed allocation instead of throwing
    // 2^62 is below the largest 64-bit ptrdiff_t, unlike SIZE_MAX, so it can pass a plain size
    // limit and fail in the allocation itself. Both failures must surface as the same StreamError.
    EXPECT_THROW(stream.Reserve(std::size_t{1} << 62), StreamError);
#endif
    // A failed Reserve adds nothing to the stream.
    EXPECT_EQ(stream.Size(), 0u);
}

// The samples go after what the stream holds, the same whether its end is aligned for them or
// not, for a tone computed on the calling thread and a sweep spread over threads.
TEST(Synthesis, SamplesFollowWhatTheStreamHolds) {
    for (const ToneSettings& settings :
         {Tone("1000", "-3", kSine), Sweep("3", "100", "10000", kTriangle)}) {
        const SignalStream alone = Render(settings);
        // A sample takes two bytes, so 1 and 3 put the samples at odd offsets and 2 at an even
        // one.
        for (const std::size_t held : {1u, 2u, 3u}) {
            SignalStream stream;
            const std::vector<std::uint8_t> before(held, 0x5A);
            stream.Write(before);
            SynthesizeTone(ReadToneRequest(settings), stream);
            ASSERT_EQ(stream.Size(), held + alone.Size());
            EXPECT_TRUE(std::equal(before.begin(), before.end(), stream.Bytes().begin()));
            EXPECT_TRUE(std::equal(alone.Bytes().begin(), alone.Bytes().end(),
                                   stream.Bytes().begin() + static_cast<std::ptrdiff_t>(held)))
                << held;
        }
    }
}

// Every piece reaches the listener once, with the stream's own bytes; an error it raises ends
// the synthesis with that error and a stream that holds only samples that were computed.
TEST(Synthesis, TellsOfEverySampleOnceAndStopsOnAnErrorOfTheListener) {
    for (const ToneSettings& settings :
         {Tone("1000", "-3", kSine), Sweep("3", "100", "10000", kTriangle)}) {
        const SignalStream alone = Render(settings);
        std::mutex mutex;
        // One counter per sample: a gap would leave a 0 and an overlap a 2, so requiring 1
        // everywhere catches both.
        std::vector<int> told(alone.Size() / 2, 0);
        std::vector<std::uint8_t> bytes(alone.Size());
        SignalStream stream;
        SynthesizeTone(ReadToneRequest(settings), stream,
                       [&](std::size_t first, std::span<const std::uint8_t> piece) {
                           const std::lock_guard lock(mutex);
                           // The first argument counts samples from 0, not bytes, so it is doubled
                           // for the place in the byte copy.
                           std::copy(piece.begin(), piece.end(),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(2 * first));
                           for (std::size_t i = 0; i < piece.size() / 2; ++i) {
                               ++told[first + i];
                           }
                       });
        EXPECT_TRUE(std::all_of(told.begin(), told.end(), [](int n) { return n == 1; }));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), alone.Bytes().begin()));

        SignalStream failed;
        EXPECT_THROW(SynthesizeTone(ReadToneRequest(settings), failed,
                                    [](std::size_t first, std::span<const std::uint8_t>) {
                                        // The error needs a piece that starts at sample 30000 or
                                        // later, and even the 44100-sample tone must be divided
                                        // finely enough to have one.
                                        if (first >= 30000) {
                                            throw StreamWriteError();
                                        }
                                    }),
                     StreamWriteError);
        EXPECT_LE(failed.Size(), alone.Size());
        // What remains must be a prefix of the full result: no reserved but unwritten bytes and no
        // gap left by a piece that another thread had not finished.
        EXPECT_TRUE(
            std::equal(failed.Bytes().begin(), failed.Bytes().end(), alone.Bytes().begin()));
    }
}

} // namespace
} // namespace kelvaro
