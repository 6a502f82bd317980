// SPDX-License-Identifier: GPL-3.0-or-later
// The fast synthesis against the plain extended-precision steps: whole buffers must agree to
// the bit, with every variant of the estimator this processor runs. The bounds themselves are
// checked in SineBoundsTest.cpp.

#include "signal/fast/FastSynthesis.h"

#include "BufferCase.h"
#include "signal/Errors.h"
#include "signal/Synthesis.h"
#include "signal/numeric/Phase.h"
#include "signal/numeric/SampleSteps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvaro {
namespace {

// hardware_concurrency may return 0 when the number is unknown; at least 1 is needed, or
// PlainSamples would start no worker and give back only zeros.
unsigned Threads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Room for each sample of the request.
std::vector<std::int16_t> SampleBuffer(const ToneRequest& request) {
    // The samples start as zeros. The count must not be negative, as the cast would turn it into
    // an enormous size.
    return std::vector<std::int16_t>(static_cast<std::size_t>(request.SampleCount));
}

// The plain steps, sample by sample, spread over the machine's threads.
std::vector<std::int16_t> PlainSamples(const ToneRequest& request) {
    std::vector<std::int16_t> samples = SampleBuffer(request);
    const long double fullScale = request.LinearAmplitude.ToExtended() * kFullScale;
    const unsigned threads = Threads();
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        // The worker gets its own copy of t, since the loop goes on changing the counter while the
        // worker runs.
        workers.emplace_back([&, t] {
            // Samples are numbered from 1 and stored at m - 1. Each worker steps by the number of
            // threads, so no two write the same element: with 4 threads, worker 1 takes samples 2,
            // 6, 10 and so on.
            for (std::size_t m = 1 + t; m <= samples.size(); m += threads) {
                samples[m - 1] =
                    RoundToSample(SampleValue(request, fullScale, static_cast<std::int32_t>(m)));
            }
        });
    }
    return samples;
}

// The block estimators that this processor can run.
std::vector<kernel::BlockEstimator> Estimators() {
    std::vector<kernel::BlockEstimator> estimators;
    for (const kernel::Variant& variant : kernel::Variants()) {
        // An estimator built for instructions that the processor lacks would end the whole test
        // program with an illegal instruction, so it must not even be tried.
        if (variant.runsHere()) {
            estimators.push_back(variant.estimator);
        }
    }
    return estimators;
}

// The variant of this name, or none where the target has no such variant.
const kernel::Variant* VariantNamed(std::string_view name) {
    for (const kernel::Variant& variant : kernel::Variants()) {
        if (variant.name == name) {
            return &variant;
        }
    }
    // Null means not built at all, which callers keep apart from a variant that is built but
    // cannot run here.
    return nullptr;
}

class FastBuffers : public testing::TestWithParam<BufferCase> {};

// Two ways are held against the same plain samples: the bytes that SynthesizeTone puts in the
// stream, and the samples that a SampleGenerator makes with each estimator in turn.
TEST_P(FastBuffers, EqualThePlainStepsSampleForSample) {
    const ToneRequest request = RequestOf(GetParam());
    SignalStream stream;
    SynthesizeTone(request, stream);
    const std::vector<std::int16_t> expected = PlainSamples(request);
    // Two bytes a sample. This has to stop the test on a mismatch, because the loop below reads
    // the bytes by the expected count and would run past a shorter stream.
    ASSERT_EQ(stream.Size(), 2 * expected.size());

    const auto bytes = stream.Bytes();
    int differences = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // The stream holds the low byte first: 0x34, 0x12 is 0x1234, and 0xff, 0xff is 65535,
        // which the cast turns into -1.
        const auto actual = static_cast<std::int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
        // Every wrong sample is counted but only the first five are printed, so a wholly wrong
        // buffer of 120 seconds does not flood the log.
        if (actual != expected[k] && ++differences <= 5) {
            ADD_FAILURE() << "sample " << k + 1 << " is " << actual << ", expected " << expected[k];
        }
    }
    EXPECT_EQ(differences, 0);

    // Each instruction set's estimator on its own; the processor's own one made the stream.
    for (const kernel::BlockEstimator estimator : Estimators()) {
        const SampleGenerator generator(request, estimator);
        std::vector<std::int16_t> samples = SampleBuffer(request);
        std::size_t written = 0;
        const auto fallbacks = generator.Generate(1, samples, written);
        // The buffer starts as zeros, so a case whose samples all round to zero would match even
        // if nothing had been written; the count rules that out.
        EXPECT_EQ(written, samples.size());
        EXPECT_EQ(samples, expected);
        // A later value under the same key replaces the earlier one in the test report, so only
        // the chosen estimator records its fallbacks.
        if (estimator == kernel::ChooseEstimator()) {
            RecordProperty("whole_fallbacks", static_cast<int>(fallbacks.whole));
            RecordProperty("partial_fallbacks", static_cast<int>(fallbacks.partial));
        }
    }
}

// At half scale a peak of +-1 gives v = +-16383.5, a tie: the estimates cannot decide such
// samples, and the extended steps must.
TEST(FastSynthesis, SamplesOnAHalfTakeTheExtendedSteps) {
    for (const int wave : {0, 2}) {
        ToneRequest request;
        request.SampleCount = kSampleRate;
        // A quarter of 44100, so the phase moves a quarter turn with each sample and every second
        // sample falls on a peak, about 22050 in the second.
        request.StartFrequency = 11025;
        request.LinearAmplitude = Float48(0.5L);
        request.WaveIndex = wave;
        SignalStream stream;
        SynthesizeTone(request, stream);
        const std::vector<std::int16_t> expected = PlainSamples(request);
        // This compares the stream's bytes with the samples as they lie in memory, which agree
        // only on a machine that stores the low byte first.
        ASSERT_EQ(std::memcmp(stream.Bytes().data(), expected.data(), stream.Size()), 0) << wave;

        std::vector<std::int16_t> samples = SampleBuffer(request);
        std::size_t written = 0;
        const std::size_t fallbacks = SampleGenerator(request).Generate(1, samples, written).whole;
        // Equal samples alone would not show which steps made them; the count proves that the ties
        // did reach the extended ones. The bound is far below the number of peaks.
        EXPECT_GT(fallbacks, 1000u) << wave;
        RecordProperty(wave == 0 ? "sine_fallbacks" : "triangle_fallbacks",
                       static_cast<int>(fallbacks));
        EXPECT_EQ(samples, expected);
    }
}

// Requests drawn at random across what the controls accept, each variant of the estimator
// against the plain steps: frequencies far beyond the audible ones, negative and huge spans,
// levels to clipping.
class KernelVariants : public testing::TestWithParam<const char*> {};

TEST_P(KernelVariants, RandomRequestsEqualThePlainSteps) {
    const kernel::Variant* variant = VariantNamed(GetParam());
    if (variant == nullptr) {
        GTEST_SKIP() << GetParam() << " is not built for this target";
    }
    // Both skips must come before the estimator is used: the first guards the null pointer, this
    // one the unsupported instructions.
    if (!variant->runsHere()) {
        GTEST_SKIP() << "this processor lacks the instructions of " << GetParam();
    }
    // The fixed seed gives the same engine output on each run, so a failing request comes up
    // again. The distributions may still draw other numbers with another standard library.
    std::mt19937_64 random(5);
    std::uniform_int_distribution<std::int32_t> count(1, 50000);
    std::uniform_int_distribution<std::int32_t> audible(-30000, 30000);
    std::uniform_int_distribution<std::int32_t> huge(-1000000000, 1000000000);
    std::uniform_int_distribution<int> wave(0, 2);
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_real_distribution<double> level(-120, 12);
    for (int i = 0; i < 24; ++i) {
        ToneRequest request;
        request.SampleCount = count(random);
        // One request in six starts at a frequency from the huge range, the others within 30000 Hz
        // either side of zero.
        request.StartFrequency = kind(random) == 0 ? huge(random) : audible(random);
        // Drawn once because it is tested twice: 0 gives a constant tone, 1 a huge span and 2 to 5
        // an audible one. A fresh draw for the second test would change these odds.
        const int span = kind(random);
        request.FrequencySpan = span == 0 ? 0 : span == 1 ? huge(random) : audible(random);
        // The level is passed as text, with the six decimals that to_string writes, such as
        // "-37.500000".
        request.LinearAmplitude = LinearAmplitudeOf(std::to_string(level(random)));
        request.WaveIndex = wave(random);
        std::vector<std::int16_t> samples = SampleBuffer(request);
        std::size_t written = 0;
        SampleGenerator(request, variant->estimator).Generate(1, samples, written);
        // The generator's state is not printed, so the message carries the request itself; the
        // level is the one part it leaves out.
        ASSERT_EQ(samples, PlainSamples(request))
            << request.SampleCount << " samples, " << request.StartFrequency << " + "
            << request.FrequencySpan << " Hz, wave " << request.WaveIndex;
    }
}

// The names are written out instead of taken from Variants(), so a variant that is not built shows
// up as skipped rather than being absent. The last argument makes the test end in "avx2" instead
// of an index.
INSTANTIATE_TEST_SUITE_P(, KernelVariants, testing::Values("generic", "avx2", "avx512"),
                         [](const auto& test) { return std::string(test.param); });

// A forced variant runs where the processor has it; a name of none, or of one it lacks, gives
// the widest variant it runs, which is also the one chosen unforced.
TEST(KernelChoice, ForcedVariantsRunOnlyWhereTheProcessorHasThem) {
    // The last variant that runs is kept, which makes it the widest only as long as Variants()
    // lists them from narrowest to widest.
    const kernel::Variant* widest = nullptr;
    for (const kernel::Variant& variant : kernel::Variants()) {
        if (variant.runsHere()) {
            widest = &variant;
        }
    }
    ASSERT_NE(widest, nullptr);
    EXPECT_EQ(kernel::Variants().front().name, "generic");
    // Addresses are compared, so the choice must return the very element of Variants() and not a
    // copy.
    EXPECT_EQ(&kernel::ChooseVariant(""), widest);
    EXPECT_EQ(&kernel::ChooseVariant("sse9"), widest);
    for (const kernel::Variant& variant : kernel::Variants()) {
        EXPECT_EQ(&kernel::ChooseVariant(variant.name), variant.runsHere() ? &variant : widest)
            << variant.name;
    }

    // The variable is changed between calls in one process, so ChooseEstimator has to read it each
    // time; a choice remembered from the first call would fail here.
    ASSERT_EQ(setenv("KELVARO_KERNEL", "generic", 1), 0);
    EXPECT_EQ(kernel::ChooseEstimator(), kernel::generic::EstimateBlock);
    ASSERT_EQ(setenv("KELVARO_KERNEL", "avx512", 1), 0);
    const kernel::Variant* avx512 = VariantNamed("avx512");
    // Where avx512 is not built or cannot run, the forced name must fall back to the widest
    // variant.
    EXPECT_EQ(kernel::ChooseEstimator(),
              avx512 != nullptr && avx512->runsHere() ? avx512->estimator : widest->estimator);
    // Removed again so that the forced choice does not carry over to tests that run later in the
    // same process.
    ASSERT_EQ(unsetenv("KELVARO_KERNEL"), 0);
    EXPECT_EQ(kernel::ChooseEstimator(), widest->estimator);
}

// Sweeps longer than 380 s take the phase from the extended product, as w m no longer fits the
// integers; the end of such a sweep, and of the longest sweep that still fits, against the plain
// steps.
TEST(FastSynthesis, VeryLongSweepsAgreeAtTheirEnd) {
    // 2^24 - 1 is 16777215 samples, about 380.4 s at 44100 a second, and the next count lies just
    // beyond that limit. The last is 10000 s.
    for (const std::int32_t count : {(1 << 24) - 1, (1 << 24) + 4410, 441000000}) {
        for (const int wave : {0, 1, 2}) {
            ToneRequest request;
            request.SampleCount = count;
            request.StartFrequency = 20;
            request.FrequencySpan = 19980;
            request.LinearAmplitude = LinearAmplitudeOf("-0.5");
            request.WaveIndex = wave;
            // Generate can begin at any sample number, so only 20000 samples near the end are
            // made; the longest sweep in full would take 882 MB.
            const std::int32_t first = count - 20000;
            std::vector<std::int16_t> samples(20000);
            std::size_t written = 0;
            SampleGenerator(request).Generate(first, samples, written);
            const long double fullScale = request.LinearAmplitude.ToExtended() * kFullScale;
            for (std::int32_t k = 0; k < 20000; ++k) {
                ASSERT_EQ(samples[static_cast<std::size_t>(k)],
                          RoundToSample(SampleValue(request, fullScale, first + k)))
                    << count << " " << wave << " " << first + k;
            }
        }
    }
}

// RequestOf subtracts start from end in 32 bits, so a row's span must fit: both huge spans come to
// 2147483646, one below the limit. The levels reach from amplitudes that round to silence up to
// ones far beyond full scale, which must clip alike in both ways.
constexpr BufferCase kCases[] = {
    {"sine_sweep_120s", Waveform::Sine, 120, 100, 10000, "0"},
    {"square_sweep_120s", Waveform::Square, 120, 100, 10000, "0"},
    {"triangle_sweep_120s", Waveform::Triangle, 120, 100, 10000, "0"},
    {"sine_sweep_default", Waveform::Sine, 3, 100, 10000, "0"},
    {"square_sweep_default", Waveform::Square, 3, 100, 10000, "-6"},
    {"triangle_sweep_default", Waveform::Triangle, 3, 100, 10000, "-37.5"},
    {"sine_sweep_falling", Waveform::Sine, 3, 10000, 100, "-6"},
    {"triangle_sweep_falling", Waveform::Triangle, 3, 22000, 10, "0"},
    {"square_sweep_through_zero", Waveform::Square, 2, -5000, 5000, "0"},
    {"triangle_sweep_through_zero", Waveform::Triangle, 2, -5000, 5000, "0"},
    {"sine_sweep_huge_span", Waveform::Sine, 1, 1, 2147483647, "0"},
    {"triangle_sweep_huge_span", Waveform::Triangle, 1, -1073741823, 1073741823, "0"},
    {"sine_10", Waveform::Sine, 0, 10, 10, "0"},
    {"sine_1000", Waveform::Sine, 0, 1000, 1000, "0"},
    {"square_1000", Waveform::Square, 0, 1000, 1000, "0"},
    {"triangle_1000", Waveform::Triangle, 0, 1000, 1000, "0"},
    {"sine_15000", Waveform::Sine, 0, 15000, 15000, "0"},
    {"triangle_15000", Waveform::Triangle, 0, 15000, 15000, "-0.1"},
    {"sine_22000", Waveform::Sine, 0, 22000, 22000, "0"},
    {"square_22000", Waveform::Square, 0, 22000, 22000, "0"},
    {"triangle_22000", Waveform::Triangle, 0, 22000, 22000, "0"},
    {"sine_441_minus6", Waveform::Sine, 0, 441, 441, "-6"},
    {"triangle_440_minus37_5", Waveform::Triangle, 0, 440, 440, "-37.5"},
    {"square_1_minus96", Waveform::Square, 0, 1, 1, "-96"},
    {"sine_3000_minus96", Waveform::Sine, 0, 3000, 3000, "-96"},
    {"sine_10_minus100", Waveform::Sine, 0, 10, 10, "-100"},
    {"triangle_19999_minus100", Waveform::Triangle, 0, 19999, 19999, "-100"},
    {"sine_1000_plus6", Waveform::Sine, 0, 1000, 1000, "6"},
    {"triangle_3000_plus6", Waveform::Triangle, 0, 3000, 3000, "6"},
    {"square_0", Waveform::Square, 0, 0, 0, "-20"},
    {"triangle_0", Waveform::Triangle, 0, 0, 0, "0"},
    {"sine_negative_1000", Waveform::Sine, 0, -1000, -1000, "0"},
    {"triangle_negative_7000", Waveform::Triangle, 0, -7000, -7000, "0"},
    {"sine_above_half_the_rate", Waveform::Sine, 0, 30000, 30000, "0"},
    {"sine_tiny_amplitude", Waveform::Sine, 0, 1000, 1000, "-764"},
    {"triangle_huge_amplitude", Waveform::Triangle, 0, 1000, 1000, "764"},
};

// The name of a row becomes the end of the test's name, so it must be unique and hold only
// letters, digits and underscores; hence "minus37_5" for -37.5.
INSTANTIATE_TEST_SUITE_P(Cases, FastBuffers, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace kelvaro
