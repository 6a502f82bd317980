// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement signals' layouts: the window's own signal where the layout is the window's,
// the carrying channel beside digital silence, the settings that give no signal, clipping, and
// WAV files as sox reads them.

#include "signal/ideal/Measurement.h"

#include "IdealTesting.h"
#include "signal/Errors.h"
#include "signal/Synthesis.h"
#include "signal/formats/WavFile.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <string>

namespace kelvaro::ideal {
namespace {

// Tests rendering from settings to bytes and on to WAV files. Most tests start from a small sweep
// or tone, change a field or two, and compare the result with a second route to the same signal:
// the tone synthesis, a rendering kept whole, a mono rendering, or the file as decoded by sox. The
// rest pin down which error a bad setting raises, which settings give an empty signal, and how
// clipping is counted. The sox test needs the sox command on the path.
MeasurementSettings Sweep(const char* from, const char* to, const char* seconds,
                          WaveformIndex wave = 0) {
    MeasurementSettings settings;
    settings.texts.ConstantMode = false;
    settings.texts.InitFrequency = from;
    settings.texts.FinalFrequency = to;
    settings.texts.Duration = seconds;
    settings.texts.WaveIndex = wave;
    return settings;
}

// Leaves ConstantMode at its default, where a sweep turns it off. With block set, the duration
// does not lengthen the result: the first test expects 5 s at 1000 Hz to equal one synthesized
// stretch, but 3 s without block to equal three.
MeasurementSettings Tone(const char* frequency, const char* seconds, bool block) {
    MeasurementSettings settings;
    settings.texts.Frequency = frequency;
    settings.texts.Duration = seconds;
    settings.block = block;
    return settings;
}

// The other route to the bytes: it goes through ReadToneRequest and SynthesizeTone and not through
// Render, then strings the same stretch together the given number of times.
std::vector<std::uint8_t> WindowBytes(const ToneSettings& texts, std::size_t repeats) {
    SignalStream stream;
    SynthesizeTone(ReadToneRequest(texts), stream);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < repeats; ++i) {
        bytes.insert(bytes.end(), stream.Bytes().begin(), stream.Bytes().end());
    }
    return bytes;
}

TEST(Measurement, TheWindowsLayoutGivesTheWindowsBytes) {
    struct Row {
        MeasurementSettings settings;
        std::size_t repeats;
    };
    // A triangle at +3 dB goes beyond full scale, so the two routes must also agree on what
    // happens to samples out of range.
    MeasurementSettings loud = Sweep("100", "10000", "1", 2);
    loud.texts.Level = "3";
    // No row touches the layout, so the default one is what is compared. Waveform index 7 lies
    // past the sine, square and triangle, and both routes must treat it alike.
    for (const Row& row : {Row{Tone("1000", "5", true), 1}, Row{Tone("997", "3", false), 3},
                           Row{Sweep("100", "10000", "3"), 1}, Row{Sweep("20000", "20", "2", 1), 1},
                           Row{loud, 1}, Row{Sweep("100", "200", "2", 7), 1}}) {
        EXPECT_EQ(Render(row.settings).bytes, WindowBytes(row.settings.texts, row.repeats));
    }
}

// A streamed signal's pieces, put at their offsets, are the signal that is kept whole, and come
// after its size, in whole frames, from each kind of signal.
TEST(Measurement, StreamedPiecesMakeTheKeptSignal) {
    MeasurementSettings log = Sweep("20", "20000", "1");
    log.sweep = SweepShape::Log;
    log.fadeMilliseconds = 30;
    log.layout = {48000, 24, Encoding::Signed, 2, Carrier::Left};
    MeasurementSettings noise = Sweep("0", "0", "1");
    noise.noise = NoiseColour::Pink;
    noise.layout = {44100, 24, Encoding::Signed, 1, Carrier::Both};
    MeasurementSettings linear = Sweep("100", "8000", "1");
    linear.layout = {96000, 32, Encoding::Float, 1, Carrier::Both};
    for (const MeasurementSettings& settings : {log, noise, linear, Tone("997", "2", false)}) {
        const RenderedSignal kept = Render(settings);
        std::vector<std::uint8_t> assembled;
        std::mutex mutex;
        // Whole frames, not samples: the stereo 24-bit sweep has 2 x 24 / 8 = 6 bytes, so a piece
        // that split left from right would show.
        const std::size_t frameBytes = settings.layout.channels * settings.layout.bits / 8u;
        // The buffer is filled with 0xAA and not zero, because the silent channel is all zeros and
        // a piece left out there would otherwise go unnoticed.
        const RenderedSignal streamed = Render(
            settings, {.keep = false,
                       .sizeKnown = [&](std::uint64_t size) { assembled.resize(size, 0xAA); },
                       .ready =
                           [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
                               // Guards the shared buffer, so that pieces may arrive from several
                               // threads at once and in any order.
                               const std::lock_guard lock(mutex);
                               EXPECT_EQ(offset % frameBytes, 0u);
                               EXPECT_EQ(bytes.size() % frameBytes, 0u);
                               // Keeps the copy inside the buffer. A piece that came before the
                               // size would find the buffer empty and fail here too; the assertion
                               // leaves only this callback, not the test.
                               ASSERT_LE(offset + bytes.size(), assembled.size());
                               std::copy(bytes.begin(), bytes.end(),
                                         assembled.begin() + static_cast<std::ptrdiff_t>(offset));
                           }});
        EXPECT_TRUE(streamed.bytes.empty());
        // The size is reported even though no bytes are kept.
        EXPECT_EQ(streamed.size, kept.bytes.size());
        EXPECT_EQ(streamed.clippedSamples, kept.clippedSamples);
        EXPECT_EQ(assembled, kept.bytes);
    }
}

TEST(Measurement, TheOtherChannelIsDigitalSilence) {
    MeasurementSettings settings = Sweep("20", "20000", "1");
    settings.sweep = SweepShape::Log;
    settings.layout = {48000, 24, Encoding::Signed, 1, Carrier::Both};
    // The mono rendering serves as the expected content of whichever channel carries the signal.
    const std::vector<double> mono = ChannelOf(Render(settings).bytes, settings.layout, 0);
    ASSERT_EQ(mono.size(), 48000u);
    struct Row {
        Carrier carrier;
        bool left;
        bool right;
    };
    for (const Row& row : {Row{Carrier::Both, true, true}, Row{Carrier::Left, true, false},
                           Row{Carrier::Right, false, true}}) {
        settings.layout.channels = 2;
        settings.layout.carrier = row.carrier;
        const std::vector<std::uint8_t> bytes = Render(settings).bytes;
        // Two channels of 3 bytes for 48000 frames, 288000 bytes in all.
        ASSERT_EQ(bytes.size(), 2 * 3 * 48000u);
        const std::vector<double> silence(mono.size(), 0.0);
        EXPECT_EQ(ChannelOf(bytes, settings.layout, 0), row.left ? mono : silence);
        EXPECT_EQ(ChannelOf(bytes, settings.layout, 1), row.right ? mono : silence);
    }
}

TEST(Measurement, SettingsThatGiveNoSignalAreRefused) {
    // Applies each change to a fresh sweep, so that one row's change cannot carry over into the
    // next.
    const auto with = [](auto change) {
        MeasurementSettings settings = Sweep("20", "20000", "1");
        change(settings);
        return settings;
    };
    // The rates 7999 and 384001 lie one step outside 8000 and 384000, which other tests render.
    // The logarithmic sweep from 0 Hz has no ratio f2 / f1. The last row asks for 384000 x 6000 =
    // 2304000000 samples, more than 2^31.
    const std::array refused = {
        with([](MeasurementSettings& s) { s.layout.rate = 7999; }),
        with([](MeasurementSettings& s) { s.layout.rate = 384001; }),
        with([](MeasurementSettings& s) { s.layout.bits = 8; }),
        with([](MeasurementSettings& s) {
            s.layout.bits = 24;
            s.layout.encoding = Encoding::Float;
        }),
        with([](MeasurementSettings& s) { s.layout.channels = 3; }),
        with([](MeasurementSettings& s) { s.layout.carrier = Carrier::Left; }),
        with([](MeasurementSettings& s) {
            s.sweep = SweepShape::Log;
            s.texts.InitFrequency = "0";
        }),
        with([](MeasurementSettings& s) { s.fadeMilliseconds = -1; }),
        with([](MeasurementSettings& s) {
            s.layout.rate = 384000;
            s.texts.Duration = "6000";
        }),
    };
    for (const MeasurementSettings& settings : refused) {
        EXPECT_THROW(Render(settings), RangeError);
    }
    // A text that is not a number raises a different error from a number out of range.
    EXPECT_THROW(Render(with([](MeasurementSettings& s) { s.texts.Duration = "1s"; })),
                 ConvertError);
    // Noise does not excuse a bad duration text: it is still converted.
    EXPECT_THROW(Render(with([](MeasurementSettings& s) {
                     s.noise = NoiseColour::White;
                     s.texts.Duration = "x";
                 })),
                 ConvertError);
    // 1e5000 is well formed but exceeds even an 80-bit long double, which ends near 1e4932, so an
    // overflow is expected and not a conversion error.
    EXPECT_THROW(Render(with([](MeasurementSettings& s) { s.texts.Level = "1e5000"; })),
                 FloatOverflowError);
}

// A duration of 0 and the first index after the three waveforms give an empty result, not an
// error.
TEST(Measurement, EmptySignalsAreEmpty) {
    MeasurementSettings none = Sweep("20", "20000", "0");
    none.layout.rate = 48000;
    EXPECT_TRUE(Render(none).bytes.empty());
    // Puts back a real duration, so that only the waveform index can be what empties the signal.
    none.texts.Duration = "1";
    none.texts.WaveIndex = 3;
    EXPECT_TRUE(Render(none).bytes.empty());
}

TEST(Measurement, SamplesBeyondFullScaleAreClippedAndCounted) {
    for (const std::uint32_t rate : {44100u, 48000u}) {
        MeasurementSettings settings = Sweep("100", "1000", "1");
        settings.layout.rate = rate;
        settings.texts.Level = "6";
        const RenderedSignal loud = Render(settings);
        const std::vector<double> samples = ChannelOf(loud.bytes, settings.layout, 0);
        const auto clippedSamples = static_cast<std::uint64_t>(std::count_if(
            samples.begin(), samples.end(), [](double v) { return v == 32767 || v == -32767; }));
        // At +6 dB the amplitude is about 1.995 times full scale, so a sine is beyond it for about
        // two thirds of the time. A quarter of the samples is a loose lower bound.
        EXPECT_GT(loud.clippedSamples, rate / 4) << rate;
        // Only an upper bound: a sample that rounds to exactly 32767 without being clipped is
        // counted here as well.
        EXPECT_LE(loud.clippedSamples, clippedSamples) << rate;
        // The negative limit mirrors the positive one, so -32768 does not occur.
        EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32767) << rate;
        settings.texts.Level = "0";
        EXPECT_EQ(Render(settings).clippedSamples, 0u) << rate;
    }
}

// Runs the command through the shell and collects its standard output. Appending by length keeps
// zero bytes, which the raw samples contain, and pclose waits for the command and gives its exit
// status, where anything but 0 fails the test.
std::string OutputOf(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, read);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

// sox reads each header as the layout it names, and its samples back as the bytes written.
TEST(WavFile, SoxReadsEveryLayout) {
    const test_support::TemporaryFolder folder("wav");
    for (const PcmLayout& layout : {PcmLayout{44100, 16, Encoding::Signed, 1, Carrier::Both},
                                    PcmLayout{48000, 24, Encoding::Signed, 2, Carrier::Left},
                                    PcmLayout{8000, 24, Encoding::Signed, 1, Carrier::Both},
                                    PcmLayout{96000, 32, Encoding::Signed, 1, Carrier::Both},
                                    PcmLayout{384000, 32, Encoding::Float, 2, Carrier::Both}}) {
        MeasurementSettings settings = Sweep("20", "20000", "1");
        settings.sweep = SweepShape::Log;
        settings.fadeMilliseconds = 1.0625; // an odd count of 3-byte samples at 8000 Hz
        settings.texts.Duration = "1";
        settings.layout = layout;
        std::vector<std::uint8_t> samples = Render(settings).bytes;
        // One second here is 24000 bytes, an even number. Dropping one 3-byte sample leaves 23997,
        // so this file needs a pad byte.
        if (layout.rate == 8000) {
            samples.resize(samples.size() - 3);
        }
        // The five rates differ, so each layout gets a file of its own.
        const std::string path =
            (folder.path() / ("signal-" + std::to_string(layout.rate) + ".wav")).string();
        SaveWavFile(path,
                    {layout.rate, layout.bits, layout.encoding == Encoding::Float, layout.channels},
                    samples);
        const bool isFloat = layout.encoding == Encoding::Float;
        // sox ends its answer with a newline, which the expected text must include.
        EXPECT_EQ(OutputOf("sox --i -r '" + path + "'"), std::to_string(layout.rate) + "\n");
        EXPECT_EQ(OutputOf("sox --i -c '" + path + "'"), std::to_string(layout.channels) + "\n");
        EXPECT_EQ(OutputOf("sox --i -b '" + path + "'"), std::to_string(layout.bits) + "\n");
        EXPECT_EQ(OutputOf("sox --i -e '" + path + "'"),
                  isFloat ? "Floating Point PCM\n" : "Signed Integer PCM\n");
        // -D turns off dither, which could alter the samples, and -V1 limits messages to failures.
        // The raw output has no header, so it can be compared directly with what was written.
        const std::string raw = OutputOf("sox -V1 -D '" + path + "' -t raw -");
        const std::vector<std::uint8_t> decoded(raw.begin(), raw.end());
        if (isFloat) {
            // sox carries samples as integers and writes floats of 24 bits: they come back
            // within 2^-24.
            const std::vector<double> expected = ChannelOf(samples, layout, 0);
            const std::vector<double> got = ChannelOf(decoded, layout, 0);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_NEAR(got[i], expected[i], 0x1p-23) << i;
            }
        } else {
            EXPECT_EQ(decoded, samples) << layout.rate;
        }
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(bytes.size() % 2, 0u) << "the RIFF chunks are padded to even sizes";
        // Header, samples and the pad byte must account for the whole file: 23997 sample bytes
        // take 23998.
        EXPECT_EQ(WavHeader(layout, samples.size()).size() + samples.size() + samples.size() % 2,
                  bytes.size());
    }
}

// RIFF stores sizes in 32 bits, and the outer size covers header fields as well as samples.
// 0xFFFFFF00 leaves 255 bytes for them; 0xFFFFFFFF would fit as a data size alone but leaves none.
// Only the header is built, so no such buffer is allocated.
TEST(WavFile, RiffSizesCountAtMostFourGigabytes) {
    const PcmLayout layout{48000, 24, Encoding::Signed, 2, Carrier::Both};
    EXPECT_NO_THROW(WavHeader(layout, 0xFFFFFF00u));
    EXPECT_THROW(WavHeader(layout, 0xFFFFFFFFu), RangeError);
}

} // namespace
} // namespace kelvaro::ideal
