// SPDX-License-Identifier: GPL-3.0-or-later
// One looped block on a device, heard from outside: built twice, against the test sound
// server's null sink (its monitor captured with parec) and against the null device (its record).

#include "WaitDone.h"
#include "audio/WaveOut.h"
#include "signal/Errors.h"
#include "signal/Synthesis.h"
#include "support/Capture.h"
#include "support/Repeats.h"
#include "support/SoundServer.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace kelvaro::audio::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::Capture;
using test_support::HoldsRepeats;
using test_support::MonitorCapture;
using test_support::RecordCapture;
using test_support::Samples;
using test_support::SamplesOf;

#ifdef KELVARO_TEST_NULL_DEVICE
constexpr bool kNullDevice = true;
#else
constexpr bool kNullDevice = false;
#endif
#ifdef KELVARO_TEST_EXACT_PULSE
constexpr bool kExactPulse = true;
#else
constexpr bool kExactPulse = false;
#endif

std::vector<std::uint8_t> Render(const ToneSettings& settings) {
    SignalStream stream;
    SynthesizeTone(ReadToneRequest(settings), stream);
    return {stream.Bytes().begin(), stream.Bytes().end()};
}

class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        if (kNullDevice) {
            ::setenv("KELVARO_AUDIO", "null", 1);
        } else {
            ::unsetenv("KELVARO_AUDIO");
        }
    }

    std::unique_ptr<Capture> StartCapture() {
        if (kNullDevice) {
            return std::make_unique<RecordCapture>(folder_.path() / "capture.raw");
        }
        return std::make_unique<MonitorCapture>();
    }

    test_support::TemporaryFolder folder_{"kelvaro-audio"};
};

enum class Block { Tone, Sweep };

struct Case {
    const char* name;
    Block block;
    std::uint32_t loops;
    // Reset this long after Write; without it, wait for the done bit.
    std::optional<std::chrono::milliseconds> resetAfter;
    // Whole passes heard: exactly, or at least and fewer than.
    std::optional<std::uint64_t> passes;
    std::uint64_t minimumPasses = 0;
    std::uint64_t fewerPassesThan = 0;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class PlaybackCase : public Playback, public ::testing::WithParamInterface<Case> {};

TEST_P(PlaybackCase, TheDeviceGivesExactlyTheBlockPassAfterPass) {
    const Case& c = GetParam();
    auto block = std::make_unique<std::vector<std::uint8_t>>(
        Render(c.block == Block::Tone ? ToneSettings{} : ToneSettings{.ConstantMode = false}));
    const Samples expected = SamplesOf(*block);
    WaveHeader header;
    header.data = block->data();
    header.bufferLength = static_cast<std::uint32_t>(block->size());
    header.flags = kHeaderLoopBlock;
    header.loops = c.loops;

    std::unique_ptr<Capture> capture = StartCapture();
    WaveOut device;
    device.Open(DeviceId{}, WaveFormat{});
    device.Prepare(header);
    const auto written = Clock::now();
    device.Write(header);
    if (c.resetAfter) {
        std::this_thread::sleep_for(*c.resetAfter);
        EXPECT_FALSE(header.IsDone());
        device.Reset();
        EXPECT_TRUE(header.IsDone()) << "a reset marks the block done";
    } else {
        const auto playing =
            std::chrono::milliseconds(block->size() * c.passes.value_or(0) * 1000 / 88200);
        ASSERT_TRUE(WaitDone(header, static_cast<int>(playing.count()) + 3000));
        // Done means heard to the end: it never comes before the sound's own length, less the one
        // processing cycle by which a null sink renders ahead of the clock (PipeWire's longest
        // is 1024 samples, 23 ms). A done at the hand-over of the last byte comes a whole queue
        // early, and the exact capture below fails when the Reset after it cuts the sound short.
        EXPECT_GE(Clock::now() - written, playing - 25ms);
        device.Reset();
    }
    // Once Reset has returned the block is the caller's again.
    block.reset();
    std::this_thread::sleep_for(50ms);
    device.Unprepare(header);
    device.Close();
    EXPECT_TRUE(device.Failure().empty()) << device.Failure();

    const Samples captured = capture->Finish();
    if (c.passes) {
        EXPECT_TRUE(HoldsRepeats(captured, expected, *c.passes));
    } else {
        EXPECT_TRUE(HoldsRepeats(captured, expected, std::nullopt, c.minimumPasses));
        EXPECT_FALSE(HoldsRepeats(captured, expected, std::nullopt, c.fewerPassesThan));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackCase,
    ::testing::Values(Case{"TimedToneOfThreePasses", Block::Tone, 3, std::nullopt, 3},
                      Case{"LoopedToneResetAfterTwoAndAHalfPasses", Block::Tone, kLoopForever,
                           2500ms, std::nullopt, 2, 3},
                      Case{"TimedToneResetInItsSecondPass", Block::Tone, 3, 1500ms, std::nullopt, 1,
                           2},
                      Case{"SweepOfThreeSecondsOnce", Block::Sweep, 1, std::nullopt, 1},
                      Case{"LoopCountZeroPlaysNothing", Block::Tone, 0, std::nullopt, 0}),
    [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

TEST_F(Playback, AnIdPastTheListOrAFormatRefusedOpensNothing) {
    const std::int32_t pastTheEnd = static_cast<std::int32_t>(WaveOut::DeviceNames().size());
    WaveFormat stereoAsMono;
    stereoAsMono.channels = 2;
    WaveFormat float24;
    float24.formatTag = WaveFormat::kIeeeFloat;
    float24.bitsPerSample = 24;
    float24.blockAlign = 3;
    float24.averageBytesPerSecond = 3 * 44100;
    WaveFormat surround = WaveFormat{};
    surround.channels = 6;
    surround.blockAlign = 12;
    surround.averageBytesPerSecond = 12 * 44100;
    const std::string device = kNullDevice ? "Null Output" : WaveOut::DeviceNames().at(0);
    const struct {
        DeviceId id;
        WaveFormat format;
        std::string message;
    } cases[] = {
        {DeviceId{pastTheEnd}, WaveFormat{},
         "Cannot open the sound device \"device " + std::to_string(pastTheEnd) +
             "\": there is no such device"},
        {DeviceId{0}, stereoAsMono,
         "Cannot open the sound device \"" + device + "\": the format is inconsistent"},
        {DeviceId{0}, float24,
         "Cannot open the sound device \"" + device + "\": the format is not supported"},
        {DeviceId{0}, surround,
         "Cannot open the sound device \"" + device + "\": the format is not supported"},
    };
    for (const auto& c : cases) {
        WaveOut out;
        try {
            out.Open(c.id, c.format);
            ADD_FAILURE() << "opened: " << c.message;
        } catch (const SoundDeviceError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_FALSE(out.IsOpen());
    }
}

// One second of 24-bit stereo at 48 kHz, a different tone on each side, at full scale where
// the top byte and the sign matter most.
std::vector<std::uint8_t> StereoBlock24() {
    std::vector<std::uint8_t> block;
    for (int frame = 0; frame < 48000; ++frame) {
        for (const double hertz : {997.0, 499.0}) {
            const auto value = static_cast<std::int32_t>(
                std::lround(8388607 * std::sin(2 * M_PI * hertz * frame / 48000)));
            const auto bits = static_cast<std::uint32_t>(value);
            block.insert(block.end(),
                         {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                          static_cast<std::uint8_t>(bits >> 16)});
        }
    }
    return block;
}

// A format other than the program's own is played as it is: on a sink of that very format
// every byte comes back.
TEST_F(Playback, A24BitStereoBlockIsHeardByteForByteOnASinkOfItsFormat) {
    if (!kExactPulse) {
        GTEST_SKIP() << "needs a PulseAudio sink of the block's format";
    }
    const std::string module = test_support::Pactl(
        "load-module module-null-sink sink_name=kv48 format=s24le rate=48000 channels=2 "
        "norewinds=1 sink_properties=device.description=Exact48");
    ASSERT_FALSE(module.empty());
    const std::vector<std::string> names = WaveOut::DeviceNames();
    const auto id = std::find(names.begin(), names.end(), "Exact48") - names.begin();
    ASSERT_LT(static_cast<std::size_t>(id), names.size());
    const std::vector<std::uint8_t> block = StereoBlock24();
    WaveHeader header;
    FillHeader(header, block, 2);
    const WaveFormat format{WaveFormat::kPcm, 2, 48000, 6 * 48000, 6, 24, 0};
    {
        MonitorCapture capture(100ms, {"kv48.monitor", "s24le", 48000, 2});
        WaveOut device;
        device.Open(DeviceId{static_cast<std::int32_t>(id)}, format);
        device.Prepare(header);
        device.Write(header);
        EXPECT_TRUE(WaitDone(header, 5000));
        EXPECT_EQ(device.Failure(), "");
        device.Reset();
        device.Unprepare(header);
        device.Close();
        // The bytes in pairs, as the capture hands them out.
        EXPECT_TRUE(HoldsRepeats(capture.Finish(), SamplesOf(block), 2));
    }
    // After the closed device's linger: a sink unloaded under a stream hands it to the default
    // sink, which would take on the stream's rate for the tests after this one.
    std::this_thread::sleep_for(3500ms);
    test_support::Pactl("unload-module " + module);
}

TEST_F(Playback, TheListNamesTheNullSink) {
    const std::vector<std::string> names = WaveOut::DeviceNames();
    if (kNullDevice) {
        EXPECT_EQ(names, std::vector<std::string>{"Null Output"});
    } else {
        EXPECT_NE(std::find(names.begin(), names.end(), "Null Output"), names.end());
    }
}

} // namespace
} // namespace kelvaro::audio::testing

int main(int argc, char** argv) {
    kelvaro::test_support::UseTestSoundServer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
