// SPDX-License-Identifier: GPL-3.0-or-later
// The exact measurement signals against the independent MPFR model, whole buffer by whole
// buffer: every sample the integer nearest to the ideal value (either neighbour only where that
// value lies within 2^-40 of a half), every float sample within one unit in the last place of
// the nearest float and, near zero, within 2^-31 x 10^-6 of full scale.

#include "IdealReference.h"
#include "IdealTesting.h"
#include "signal/ideal/Measurement.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>

namespace kelvaro::ideal {
namespace {

// Renders each listed signal and holds every sample against a model computed separately. One row
// is translated twice, into the settings that the renderer reads as texts and into the numbers the
// model takes, so the two translations must describe the same signal. The rendered bytes are then
// decoded back to numbers and judged one by one, with different rules for integer and float
// layouts.
struct ExactCase {
    const char* name;
    reference::IdealCase::Law law;
    Waveform wave;
    std::int64_t seconds; // 0: a tone's one-second block
    std::int32_t from;
    std::int32_t to;
    const char* level;
    double fadeMilliseconds;
    PcmLayout layout;
    std::int64_t toneSeconds = 1; // a tone played for this long: its block this many times
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ExactCase& c, std::ostream* out) {
    *out << c.name;
}

// Fills the fields of both the tone and the sweep, and lets ConstantMode tell them apart. A tone
// of more than one second turns block off, so that its whole duration is rendered.
MeasurementSettings SettingsOf(const ExactCase& c) {
    MeasurementSettings settings;
    settings.texts.ConstantMode = c.seconds == 0;
    settings.texts.Frequency = std::to_string(c.from);
    settings.texts.InitFrequency = std::to_string(c.from);
    settings.texts.FinalFrequency = std::to_string(c.to);
    settings.texts.Duration = std::to_string(c.seconds == 0 ? c.toneSeconds : c.seconds);
    settings.texts.Level = c.level;
    settings.texts.WaveIndex = IndexOf(c.wave);
    settings.sweep = c.law == reference::IdealCase::Law::Log ? SweepShape::Log : SweepShape::Linear;
    settings.fadeMilliseconds = c.fadeMilliseconds;
    settings.block = c.toneSeconds == 1;
    settings.layout = c.layout;
    return settings;
}

// A tone's block is one second and may repeat, while a sweep's block is its whole length, so its
// sample numbers do not restart. The three-second tone at 8000 Hz has count 24000 and block 8000.
reference::IdealCase ReferenceOf(const ExactCase& c) {
    const std::int64_t block = (c.seconds == 0 ? 1 : c.seconds) * c.layout.rate;
    const std::int64_t count = (c.seconds == 0 ? c.toneSeconds : c.seconds) * c.layout.rate;
    const bool isFloat = c.layout.encoding == Encoding::Float;
    // The values are positional and must follow the field order of IdealCase. For 16 bits full
    // scale is 2^15 - 1 = 32767, and a fade of 20 ms at 44100 Hz is 882 samples.
    return {c.law,
            static_cast<int>(IndexOf(c.wave)),
            count,
            block,
            c.from,
            c.seconds == 0 ? 0 : c.to - c.from,
            c.seconds,
            c.layout.rate,
            std::stold(c.level),
            isFloat ? 1.0L : static_cast<long double>((std::int64_t{1} << (c.layout.bits - 1)) - 1),
            std::llround(c.fadeMilliseconds * c.layout.rate / 1000)};
}

bool Acceptable(double got, const reference::IdealSample& ideal, const PcmLayout& layout) {
    if (layout.encoding == Encoding::Float) {
        // The model does not clip, so its value is limited to full scale before the neighbouring
        // floats are taken.
        const float expected = std::clamp(ideal.nearestFloat, -1.0f, 1.0f);
        const float value = static_cast<float>(got);
        const bool withinUlp = value == expected || value == std::nextafter(expected, 2.0f) ||
                               value == std::nextafter(expected, -2.0f);
        // Float steps shrink towards zero. Below 2^-27 one step is smaller than this bound of
        // about 4.7e-16, and the absolute error decides instead.
        return withinUlp || std::fabs(got - static_cast<double>(ideal.value)) <= 0x1p-31 * 1e-6;
    }
    const std::int64_t fullScale = (std::int64_t{1} << (layout.bits - 1)) - 1;
    // The range is symmetric, so at 16 bits -32768 is not accepted. At +6 dB the ideal peak is
    // about 65379 and must come out as 32767.
    const auto clip = [&](std::int64_t v) { return std::clamp(v, -fullScale, fullScale); };
    const auto value = static_cast<std::int64_t>(got);
    // Close to a half, the model's own rounding may have gone to either side, so its neighbours
    // are tried too, clipped in the same way.
    return value == clip(ideal.nearest) || (ideal.nearHalf && (value == clip(ideal.nearest - 1) ||
                                                               value == clip(ideal.nearest + 1)));
}

class ExactSignals : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactSignals, EverySampleIsTheIdealValueRounded) {
    const ExactCase& c = GetParam();
    const RenderedSignal rendered = Render(SettingsOf(c));
    const reference::IdealCase reference = ReferenceOf(c);
    // hardware_concurrency may return 0, and no worker at all would leave the model's samples
    // zero, hence at least one.
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
    const std::vector<reference::IdealSample> ideal = reference::IdealSignal(reference, threads);
    const std::vector<double> samples = ChannelOf(rendered.bytes, c.layout, 0);
    // Stops here on a mismatch, because the loop indexes both vectors with one counter.
    ASSERT_EQ(samples.size(), ideal.size());
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        // The count goes up for each wrong sample, but only the first five are printed, so a
        // broken signal does not flood the log.
        if (!Acceptable(samples[k], ideal[k], c.layout) && ++wrong <= 5) {
            ADD_FAILURE() << "sample " << k << ": " << samples[k] << ", ideal "
                          << static_cast<double>(ideal[k].value);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

using Law = reference::IdealCase::Law;
// Mono only, so channel 0 read back above is the whole signal.
constexpr PcmLayout Layout(std::uint32_t rate, std::uint16_t bits,
                           Encoding encoding = Encoding::Signed) {
    return {rate, bits, encoding, 1, Carrier::Both};
}

// Linear sweeps use Law::Tone with seconds above 0, since a tone is the same formula with a span
// of 0. LogSteady has equal end frequencies and reaches the model's branch for a zero span,
// LinearAboveFullScale the clipping, and LogTriangle8k starts far above half its sample rate. The
// names become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Buffers, ExactSignals,
    testing::Values(ExactCase{"LogUp48k24BitFaded", Law::Log, Waveform::Sine, 2, 20, 20000, "-1",
                              50, Layout(48000, 24)},
                    ExactCase{"LogDown96k32Bit", Law::Log, Waveform::Sine, 2, 20000, 20, "-0.5", 0,
                              Layout(96000, 32)},
                    ExactCase{"LogUp384kFloatFaded", Law::Log, Waveform::Sine, 1, 10, 22000, "0",
                              10, Layout(384000, 32, Encoding::Float)},
                    ExactCase{"LogUp44k16Bit", Law::Log, Waveform::Sine, 3, 50, 5000, "0", 0,
                              Layout(44100, 16)},
                    ExactCase{"LogSteady8k16Bit", Law::Log, Waveform::Sine, 1, 1000, 1000, "-3", 0,
                              Layout(8000, 16)},
                    ExactCase{"LogSquare48k16Bit", Law::Log, Waveform::Square, 1, 20, 2000, "-6", 5,
                              Layout(48000, 16)},
                    ExactCase{"LogTriangle8k32Bit", Law::Log, Waveform::Triangle, 2, 20000, 100,
                              "-20", 0, Layout(8000, 32)},
                    ExactCase{"Tone48k24Bit", Law::Tone, Waveform::Sine, 0, 1000, 1000, "0", 0,
                              Layout(48000, 24)},
                    ExactCase{"ToneTriangle44k32Bit", Law::Tone, Waveform::Triangle, 0, 997, 997,
                              "-6", 0, Layout(44100, 32)},
                    ExactCase{"ToneSquare96k16Bit", Law::Tone, Waveform::Square, 0, 1000, 1000, "0",
                              0, Layout(96000, 16)},
                    ExactCase{"ToneFaded44k16Bit", Law::Tone, Waveform::Sine, 0, 440, 440, "-10",
                              20, Layout(44100, 16)},
                    ExactCase{"ToneOfThreeSecondsFaded8k24Bit", Law::Tone, Waveform::Sine, 0, 1001,
                              1001, "-0.25", 1400, Layout(8000, 24), 3},
                    ExactCase{"LinearFloat8kFaded", Law::Tone, Waveform::Sine, 2, 100, 10000, "-3",
                              100, Layout(8000, 32, Encoding::Float)},
                    ExactCase{"LinearDown384k24Bit", Law::Tone, Waveform::Triangle, 1, 20000, 20,
                              "-1", 0, Layout(384000, 24)},
                    ExactCase{"LinearAboveFullScale48k16Bit", Law::Tone, Waveform::Sine, 1, 100,
                              1000, "6", 0, Layout(48000, 16)}),
    [](const testing::TestParamInfo<ExactCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvaro::ideal
