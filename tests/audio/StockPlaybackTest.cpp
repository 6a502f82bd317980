// SPDX-License-Identifier: GPL-3.0-or-later
// Playback on a server set as users' machines are (the kind in KELVARO_TEST_SERVER_KIND), a
// private server of this program alone. Its sink converts what it plays (rate, format,
// channels), so what is judged is the envelope at its monitor: every tone heard from its start
// to its end with no hole, and a run of retunes without a gap.

#include "WaitDone.h"
#include "audio/WaveOut.h"
#include "signal/Synthesis.h"
#include "support/Capture.h"
#include "support/SoundServer.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace kelvaro::audio::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::MonitorCapture;
using test_support::Sounding;
using test_support::SoundingOf;

test_support::PrivateServer* server = nullptr;

constexpr double kCaptureRate = 44100;
// A hole in a tone: the envelope's unit (Capture.h).
constexpr std::size_t kHole = 44;

std::vector<std::uint8_t> Render(const ToneSettings& settings) {
    SignalStream stream;
    SynthesizeTone(ReadToneRequest(settings), stream);
    return {stream.Bytes().begin(), stream.Bytes().end()};
}

double Milliseconds(std::size_t samples) {
    return static_cast<double>(samples) * 1000 / kCaptureRate;
}

struct Case {
    const char* name;
    ToneSettings settings;
    std::uint32_t loops;
    std::chrono::milliseconds heard;
    // Reset this long after Write; without it, wait for the done bit.
    std::optional<std::chrono::milliseconds> resetAfter;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The server runs from the first test on, for all of them.
void StartServerOnce() {
    static const bool started = server->Start();
    ASSERT_TRUE(started);
}

class StockPlayback : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { StartServerOnce(); }
};

TEST_P(StockPlayback, EveryToneIsHeardFromItsStartToItsEndWithoutAHole) {
    const Case& c = GetParam();
    std::vector<std::uint8_t> block = Render(c.settings);
    WaveHeader header;
    FillHeader(header, block, c.loops);
    MonitorCapture capture;
    WaveOut device;
    device.Open(DeviceId{}, WaveFormat{});
    device.Prepare(header);
    const auto written = Clock::now();
    device.Write(header);
    if (c.resetAfter) {
        std::this_thread::sleep_for(*c.resetAfter);
        EXPECT_FALSE(header.IsDone()) << device.Failure();
        device.Reset();
    } else {
        ASSERT_TRUE(WaitDone(header, static_cast<int>(c.heard.count()) + 3000));
        // Heard to its end: never before the sound's own length, less a processing cycle.
        EXPECT_GE(Clock::now() - written, c.heard - 25ms);
    }
    EXPECT_EQ(device.Failure(), "");
    device.Unprepare(header);
    device.Close();

    const Sounding sounding = SoundingOf(capture.Finish());
    ASSERT_TRUE(sounding.any);
    const double heardMs = Milliseconds(sounding.last - sounding.first);
    const auto expectedMs = static_cast<double>(c.heard.count());
    if (c.resetAfter) {
        // From the first sample, which a new stream on a sink with rewinds may give up to
        // 150 ms after the Write, to the Reset.
        EXPECT_GE(heardMs, expectedMs - 150);
        EXPECT_LE(heardMs, expectedMs + 25);
    } else {
        EXPECT_NEAR(heardMs, expectedMs, 25);
    }
    EXPECT_LE(sounding.longestQuiet, kHole) << Milliseconds(sounding.longestQuiet) << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StockPlayback,
    ::testing::Values(Case{"TimedToneOfThreeSeconds", ToneSettings{}, 3, 3000ms, std::nullopt},
                      Case{"SweepOfThreeSeconds", ToneSettings{.ConstantMode = false}, 1, 3000ms,
                           std::nullopt},
                      Case{"LoopedToneStoppedAfterTwoAndAHalfSeconds", ToneSettings{}, kLoopForever,
                           2500ms, 2500ms}),
    [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

// As the window's semitone buttons retune: the old tone stopped and closed, the new one opened
// and written. The old one plays on until the new one replaces it. The window computes the new
// tone in between, in about 1.5 ms, within the old queue's grace; that time is the retune
// benchmark's to judge, since a sanitizer build takes many times as long.
TEST(StockRetune, RetunesFollowEachOtherWithoutAGap) {
    StartServerOnce();
    std::vector<std::uint8_t> blocks[] = {Render(ToneSettings{}),
                                          Render(ToneSettings{.Frequency = "1059"})};
    WaveHeader header;
    MonitorCapture capture;
    WaveOut device;
    for (int retune = 0; retune < 30; ++retune) {
        if (device.IsOpen()) {
            device.Reset();
            device.Unprepare(header);
            device.Close();
        }
        FillHeader(header, blocks[retune % 2], kLoopForever);
        device.Open(DeviceId{}, WaveFormat{});
        device.Prepare(header);
        device.Write(header);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(device.Failure(), "");
    device.Reset();
    device.Unprepare(header);
    device.Close();
    const Sounding sounding = SoundingOf(capture.Finish());
    ASSERT_TRUE(sounding.any);
    EXPECT_GE(Milliseconds(sounding.last - sounding.first), 3000 - 150);
    // No retune leaves a hole longer than 2 ms at the sink.
    EXPECT_LE(sounding.longestQuiet, 2 * kHole) << Milliseconds(sounding.longestQuiet) << " ms";
}

} // namespace
} // namespace kelvaro::audio::testing

int main(int argc, char** argv) {
    return kelvaro::test_support::RunTestsWithOwnServer(
        argc, argv, "kelvaro-stock", KELVARO_TEST_SERVER_KIND, kelvaro::audio::testing::server);
}
