// The fast synthesis against the plain extended-precision steps, and the bounds it relies on.
// Whole buffers must agree to the bit; a bound that is too tight would show up first in the
// direct checks of the estimates, long before it changes a sample.

#include "signal/fast/FastSynthesis.h"

#include "BufferCase.h"
#include "signal/Errors.h"
#include "signal/Synthesis.h"
#include "signal/fast/SineEstimate.h"
#include "signal/numeric/Phase.h"
#include "signal/numeric/SampleSteps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace kelvaro {
namespace {

unsigned Threads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Room for each sample of the request.
std::vector<std::int16_t> SampleBuffer(const ToneRequest& request) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(request.SampleCount));
}

// The plain steps, sample by sample, spread over the machine's threads.
std::vector<std::int16_t> PlainSamples(const ToneRequest& request) {
    std::vector<std::int16_t> samples = SampleBuffer(request);
    const long double fullScale = request.LinearAmplitude.ToExtended() * kFullScale;
    const unsigned threads = Threads();
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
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
    std::vector<kernel::BlockEstimator> estimators = {kernel::generic::EstimateBlock};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        estimators.push_back(kernel::avx2::EstimateBlock);
    }
#endif
    return estimators;
}

class FastBuffers : public testing::TestWithParam<BufferCase> {};

TEST_P(FastBuffers, EqualThePlainStepsSampleForSample) {
    const ToneRequest request = RequestOf(GetParam());
    SignalStream stream;
    SynthesizeTone(request, stream);
    const std::vector<std::int16_t> expected = PlainSamples(request);
    ASSERT_EQ(stream.Size(), 2 * expected.size());

    const auto bytes = stream.Bytes();
    int differences = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const auto actual = static_cast<std::int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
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
        EXPECT_EQ(written, samples.size());
        EXPECT_EQ(samples, expected);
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
        request.StartFrequency = 11025;
        request.LinearAmplitude = Float48(0.5L);
        request.WaveIndex = wave;
        SignalStream stream;
        SynthesizeTone(request, stream);
        const std::vector<std::int16_t> expected = PlainSamples(request);
        ASSERT_EQ(std::memcmp(stream.Bytes().data(), expected.data(), stream.Size()), 0) << wave;

        std::vector<std::int16_t> samples = SampleBuffer(request);
        std::size_t written = 0;
        const std::size_t fallbacks = SampleGenerator(request).Generate(1, samples, written).whole;
        EXPECT_GT(fallbacks, 1000u) << wave;
        RecordProperty(wave == 0 ? "sine_fallbacks" : "triangle_fallbacks",
                       static_cast<int>(fallbacks));
        EXPECT_EQ(samples, expected);
    }
}

// Requests drawn at random across what the controls accept, each estimator against the plain
// steps: frequencies far beyond the audible ones, negative and huge spans, levels to clipping.
TEST(FastSynthesis, RandomRequestsEqualThePlainSteps) {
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
        request.StartFrequency = kind(random) == 0 ? huge(random) : audible(random);
        const int span = kind(random);
        request.FrequencySpan = span == 0 ? 0 : span == 1 ? huge(random) : audible(random);
        request.LinearAmplitude = LinearAmplitudeOf(std::to_string(level(random)));
        request.WaveIndex = wave(random);
        const std::vector<std::int16_t> expected = PlainSamples(request);
        for (const kernel::BlockEstimator estimator : Estimators()) {
            std::vector<std::int16_t> samples = SampleBuffer(request);
            std::size_t written = 0;
            SampleGenerator(request, estimator).Generate(1, samples, written);
            ASSERT_EQ(samples, expected)
                << request.SampleCount << " samples, " << request.StartFrequency << " + "
                << request.FrequencySpan << " Hz, wave " << request.WaveIndex;
        }
    }
}

// Sweeps longer than 380 s take the phase from the extended product, as w m no longer fits the
// integers; the end of such a sweep, and of the longest sweep that still fits, against the plain
// steps.
TEST(FastSynthesis, VeryLongSweepsAgreeAtTheirEnd) {
    for (const std::int32_t count : {(1 << 24) - 1, (1 << 24) + 4410, 441000000}) {
        for (const int wave : {0, 1, 2}) {
            ToneRequest request;
            request.SampleCount = count;
            request.StartFrequency = 20;
            request.FrequencySpan = 19980;
            request.LinearAmplitude = LinearAmplitudeOf("-0.5");
            request.WaveIndex = wave;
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

INSTANTIATE_TEST_SUITE_P(Cases, FastBuffers, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Random phases across the range of the longest sweeps, and small ones near zero.
std::vector<long double> Phases(std::size_t count) {
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> magnitude(-20, 44);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::vector<long double> phases;
    for (std::size_t i = 0; i < count; ++i) {
        const long double x = std::ldexp(static_cast<long double>(bits(random) | (1ULL << 63)),
                                         static_cast<int>(std::floor(magnitude(random))) - 63);
        phases.push_back(i % 2 ? x : -x);
    }
    // Multiples of pi / 2 as close as the type allows, where the sine or the cosine vanishes.
    for (int k = 1; k < 100000; ++k) {
        phases.push_back(k * 0x1.921fb54442d1846ap+0L);
    }
    return phases;
}

// A 64-bit extended value as a double-double, exactly.
exact::Pair<double> Split(long double x) {
    const auto hi = static_cast<double>(x);
    return {hi, static_cast<double>(x - hi)};
}

TEST(SineEstimate, StaysWithinItsBoundOfSinl) {
    double worst = 0;
    for (const long double x : Phases(300000)) {
        const auto [hi, lo] = Split(x);
        const exact::AngleEstimate<double> angle = exact::EstimateAngle(hi, lo);
        const double error = std::fabs(angle.sine - static_cast<double>(sinl(x)));
        // The double of sinl(x) adds up to 2^-54 |sin x| of its own.
        const double bound = exact::SineError(angle.sine) + 0x1p-54 * std::fabs(angle.sine);
        ASSERT_LE(error, bound) << static_cast<double>(x);
        worst = std::max(worst, error / bound);
        // The folded angle, with the sine and its cosine, as the triangle uses them.
        ASSERT_LE(std::fabs(angle.angle), 0x1.921fb54442d19p+0) << static_cast<double>(x);
        ASSERT_LE(fabsl(sinl(angle.angle) - angle.sine), 0x1p-50L) << static_cast<double>(x);
        ASSERT_LE(fabsl(cosl(angle.angle) - angle.cosine), 0x1p-50L) << static_cast<double>(x);
    }
    RecordProperty("worst_share_of_bound", std::to_string(worst));
}

// Where a Float48 store is decided, every value in the interval stores as the type stores it:
// random values and errors, and values just either side of the cells' edges and halves.
TEST(SineEstimate, DecidedFloat48StoresMatchTheType) {
    std::mt19937_64 random(48);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_int_distribution<int> exponent(-130, 70);
    std::uniform_int_distribution<int> errorExponent(-20, 0);
    std::size_t decided = 0;
    const auto check = [&](double hi, double lo, double error) {
        double stored = 0;
        if (!exact::DecideFloat48(hi, lo, error, stored)) {
            return;
        }
        ++decided;
        const long double center = static_cast<long double>(hi) + lo;
        for (const long double value : {center - error, center, center + error}) {
            ASSERT_EQ(Float48(value).ToExtended(), stored) << hi << " " << lo << " " << error;
        }
    };
    for (int i = 0; i < 300000; ++i) {
        const double hi = std::ldexp(static_cast<double>(bits(random) >> 11), exponent(random));
        // Errors from far below to about the width of a cell.
        const double error = std::fabs(hi) * std::ldexp(1.0, errorExponent(random) - 41);
        check(i % 2 ? hi : -hi, hi * 0x1p-60 * (i % 3 - 1), error);
        // A half between two cells, and a power of two, approached from either side.
        const double half =
            std::ldexp(static_cast<double>((bits(random) >> 23) | (1ULL << 40) | 1), -40);
        for (const double centre : {half, -half, std::ldexp(1.0, i % 50)}) {
            for (const double offset : {-0x1p-45, -0x1p-52, 0x1p-52, 0x1p-45}) {
                check(centre + centre * offset, 0, std::fabs(centre) * 0x1p-60);
            }
        }
    }
    EXPECT_GT(decided, 1000000u);
}

// Where the triangle's store is decided from the estimates, it is what the extended steps
// store.
TEST(SineEstimate, DecidedTriangleStoresMatchTheExtendedSteps) {
    std::size_t decided = 0;
    for (const long double x : Phases(300000)) {
        const long double stored = Float48(x).ToExtended();
        const Float48 y(sinl(stored));
        const long double sine = y.ToExtended();
        if (fabsl(sine) == 1 || sine == 0) {
            continue;
        }
        const exact::AngleEstimate<double> angle =
            exact::EstimateAngle(static_cast<double>(stored), 0.0);
        double value = 0;
        if (exact::DecideTriangle(angle, static_cast<double>(sine), value)) {
            ++decided;
            ASSERT_EQ(value, TriangleOfSine(y).ToExtended()) << static_cast<double>(stored);
        }
    }
    // The random phases; near the multiples of pi / 2 the estimates leave many open.
    EXPECT_GT(decided, 300000u * 9 / 10);
}

} // namespace
} // namespace kelvaro
