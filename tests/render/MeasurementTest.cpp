// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement signals from the command line: every rate, depth, channel layout, sweep shape,
// noise and fade reaches the signal library as given, and its files read right in a peer.

#include "signal/ideal/Measurement.h"

#include "RenderProcess.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

using render_testing::Outcome;
using render_testing::ReadFile;

// The help promises this default seed.
static_assert(ideal::kDefaultNoiseSeed == 1);

// Copies the signal into a string, the type in which standard output and files are read back.
// Length comes from the iterators, so zero bytes inside the signal are kept.
std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Runs of one test share its temporary folder. Each run overwrites the kept output streams there,
// but an Outcome already holds its own copy of both texts.
class Measurement : public testing::Test {
protected:
    Outcome Start(std::vector<std::string> arguments) {
        return render_testing::RunRender(folder_, std::move(arguments));
    }

    // Must stay above folder_: members are initialised in the order of declaration, and folder_
    // takes its path from this one.
    const test_support::TemporaryFolder temporary_{"kelvaro-render-measurement"};
    const fs::path folder_ = temporary_.path();
};

// The same signal told twice by hand, as options and as library settings; neither is derived from
// the other. Changing one side of a case needs the matching change on the other.
struct Case {
    std::vector<std::string> arguments;
    ideal::MeasurementSettings settings;
    std::string soxEncoding; // as soxi -e names it
};

ideal::MeasurementSettings LogSweep() {
    ideal::MeasurementSettings s;
    // The values are texts, as typed on the command line. Fields not named here keep the library's
    // defaults, so the cases also check the defaults of options they leave out.
    s.texts = {.ConstantMode = false,
               .InitFrequency = "20",
               .FinalFrequency = "20000",
               .Duration = "2",
               .Level = "-6"};
    s.sweep = ideal::SweepShape::Log;
    s.fadeMilliseconds = 50;
    s.layout = {.rate = 48000, .bits = 24};
    return s;
}

// Leaves the layout at its default. The white noise case gives no --seed and expects seed 1 here,
// which pins the program's default seed as well.
ideal::MeasurementSettings Noise(ideal::NoiseColour colour, std::uint64_t seed) {
    ideal::MeasurementSettings s;
    s.texts = {.Duration = "2", .Level = "-20"};
    s.noise = colour;
    s.seed = seed;
    return s;
}

// The case with --block gives no --duration: a block is one second long whatever the duration, so
// the "1" set here does not have to appear among its options.
ideal::MeasurementSettings Tone(ideal::PcmLayout layout, bool block = false) {
    ideal::MeasurementSettings s;
    s.texts = {.Duration = "1", .Level = "-10"};
    s.block = block;
    s.layout = layout;
    return s;
}

// Built once, on the first call, and shared by both tests that loop over it, so a case added here
// is compared byte for byte and also read by sox. Callers copy the arguments before adding an
// output.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {{"--mode", "sweep", "--sweep", "log", "--init", "20", "--final", "20000", "--duration",
          "2", "--level=-6", "--fade", "50", "--rate", "48000", "--bits", "24"},
         LogSweep(),
         "Signed Integer PCM"},
        {{"--noise", "pink", "--level=-20", "--seed", "2", "--duration", "2"},
         Noise(ideal::NoiseColour::Pink, 2),
         "Signed Integer PCM"},
        {{"--mode", "noise", "--level=-20", "--duration", "2"},
         Noise(ideal::NoiseColour::White, 1),
         "Signed Integer PCM"},
        {{"--mode", "noise", "--noise", "brown", "--level=-20", "--duration", "2", "--seed", "3",
          "--channels", "2", "--bits", "32"},
         [] {
             auto s = Noise(ideal::NoiseColour::Brown, 3);
             // Assigns a whole new layout: what is not named, such as the rate, goes back to its
             // default and does not keep an earlier value.
             s.layout = {.bits = 32, .channels = 2};
             return s;
         }(),
         "Signed Integer PCM"},
        {{"--channel", "left", "--encoding", "float", "--rate", "96000", "--duration", "1",
          "--level=-10"},
         Tone({.rate = 96000,
               .bits = 32,
               .encoding = ideal::Encoding::Float,
               .channels = 2,
               .carrier = ideal::Carrier::Left}),
         "Floating Point PCM"},
        {{"--channel", "right", "--rate", "48000", "--block", "--level=-10"},
         Tone({.rate = 48000, .channels = 2, .carrier = ideal::Carrier::Right}, true),
         "Signed Integer PCM"},
        // An odd number of data bytes: the WAV file's pad byte.
        {{"--rate", "8001", "--bits", "24", "--duration", "1", "--level=-10"},
         Tone({.rate = 8001, .bits = 24}),
         "Signed Integer PCM"},
        // The window's layout with a fade is the ideal signal too.
        {{"--fade", "10", "--duration", "1", "--level=-10"},
         [] {
             auto s = Tone({});
             s.fadeMilliseconds = 10;
             return s;
         }(),
         "Signed Integer PCM"},
    };
    return cases;
}

// Raw output is the library's signal byte for byte; a WAV file is its header, the signal and
// the pad byte of an odd size.
TEST_F(Measurement, EveryKindIsTheLibrarysSignal) {
    const fs::path wav = folder_ / "signal.wav";
    for (const Case& c : Cases()) {
        // Labels failures with the first two arguments, so every case needs at least two.
        const std::string name = c.arguments[0] + " " + c.arguments[1];
        const ideal::RenderedSignal expected = ideal::Render(c.settings);
        // Without this, a library that gave nothing would match a program that wrote nothing.
        ASSERT_FALSE(expected.bytes.empty()) << name;

        std::vector<std::string> raw = c.arguments;
        raw.insert(raw.end(), {"-o", "-"});
        const Outcome out = Start(raw);
        EXPECT_EQ(out.status, 0) << name << ": " << out.err;
        EXPECT_EQ(out.err, "") << name;
        // Compared inside EXPECT_TRUE so that a mismatch prints the case's name and not the whole
        // binary signal.
        EXPECT_TRUE(out.out == Bytes(expected.bytes)) << name;

        std::vector<std::string> file = c.arguments;
        file.insert(file.end(), {"-o", wav.string()});
        const Outcome written = Start(file);
        EXPECT_EQ(written.status, 0) << name << ": " << written.err;
        // One zero byte for an odd size, none for an even one: one second at 8001 Hz, 24-bit mono,
        // is 8001 * 3 = 24003 bytes and gets one. The header below is given the size without it.
        const std::string pad(expected.bytes.size() % 2, '\0');
        EXPECT_TRUE(ReadFile(wav) ==
                    Bytes(ideal::WavHeader(c.settings.layout, expected.bytes.size())) +
                        Bytes(expected.bytes) + pad)
            << name;
    }
}

// sox reads each WAV file as what it is: rate, channels, depth, encoding and length.
TEST_F(Measurement, SoxReadsTheFilesAsWritten) {
    const fs::path wav = folder_ / "signal.wav";
    for (const Case& c : Cases()) {
        const std::string name = c.arguments[0] + " " + c.arguments[1];
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", wav.string()});
        // Stops the test at a failed render, since the path is shared and soxi could otherwise
        // read the file of the case before.
        ASSERT_EQ(Start(arguments).status, 0) << name;
        const ideal::PcmLayout& layout = c.settings.layout;
        // Bytes divided by the size of a frame: 2 channels of 32 bits are 64 / 8 = 8 bytes. The
        // pad byte is not in this size, so it cannot count as sound.
        const std::size_t frames =
            ideal::Render(c.settings).bytes.size() / (layout.channels * layout.bits / 8u);
        std::ostringstream expected;
        expected << layout.rate << "\n"
                 << layout.channels << "\n"
                 << layout.bits << "\n"
                 << c.soxEncoding << "\n"
                 << frames << "\n";
        std::string seen;
        // The order of these fields must be that of the lines in `expected`; soxi is asked for one
        // at a time and its answers are joined.
        for (const char* field : {"-r", "-c", "-b", "-e", "-s"}) {
            const Outcome soxi =
                render_testing::RunProgram("/usr/bin/soxi", folder_, {field, wav.string()});
            EXPECT_EQ(soxi.status, 0) << name << ": " << soxi.err;
            seen += soxi.out;
        }
        EXPECT_EQ(seen, expected.str()) << name;
    }
}

// Warnings speak of the rate in use, and clipping counts what the library clipped.
TEST_F(Measurement, WarningsAtOtherRates) {
    // 24001 is the first whole frequency above 48000 / 2. It earns a warning, not an error, so the
    // status stays 0.
    const Outcome high = Start({"--rate", "48000", "--freq", "24001", "--block", "-o", "-"});
    EXPECT_EQ(high.status, 0) << high.err;
    EXPECT_EQ(high.err, "kelvaro-render: --freq 24001 Hz is above half the sample rate (24000 Hz) "
                        "and sounds as a lower frequency\n");
    // 30000 Hz lies above half the default rate (22050) but below 96000 / 2 = 48000, so a check
    // against the default rate would warn here.
    const Outcome fine = Start({"--rate", "96000", "--freq", "30000", "--block", "-o", "-"});
    EXPECT_EQ(fine.err, "");

    ideal::MeasurementSettings loud = Tone({.rate = 48000, .bits = 24});
    // 6 dB is a factor of about 2, which drives the sine's peaks well past full scale.
    loud.texts.Level = "6";
    const std::uint64_t clipped = ideal::Render(loud).clippedSamples;
    // With a count of 0 the program prints no clipping message, and the text expected below would
    // be wrong.
    ASSERT_GT(clipped, 0u);
    const Outcome run = Start(
        {"--rate", "48000", "--bits", "24", "--duration", "1", "--level", "6", "-o", "/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "kelvaro-render: clipped " + std::to_string(clipped) + " samples\n");
}

} // namespace
} // namespace kelvaro
