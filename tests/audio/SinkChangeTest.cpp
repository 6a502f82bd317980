// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop does to a tone's device, on a server set as users' machines are (the kind in
// KELVARO_TEST_SERVER_KIND), a private server of this program alone: it stops for a while,
// suspends the sink, moves the stream, changes the default sink, replaces or removes a device.
// Judged by the done bit, the failure, where the server says the stream plays and, after a
// suspend, the level of each of the sink's channels.

#include "PlayingTone.h"
#include "WaitDone.h"
#include "audio/WaveOut.h"
#include "signal/Synthesis.h"
#include "support/Capture.h"
#include "support/SoundServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>

namespace kelvaro::audio::testing {
namespace {

using namespace std::chrono_literals;

test_support::PrivateServer* server = nullptr;

// Loads another null sink; returns its module's index.
std::string LoadSink(const std::string& name, const std::string& description) {
    return test_support::Pactl("load-module module-null-sink sink_name=" + name +
                               " sink_properties=device.description=" + description);
}

// The name of the sink each of our sink inputs plays on (PulseAudio's short lists give indexes).
std::vector<std::string> SinksPlayedOn() {
    std::map<std::string, std::string> sinkNames;
    std::istringstream sinks(test_support::Pactl("list short sinks"));
    for (std::string line; std::getline(sinks, line);) {
        std::istringstream fields(line);
        std::string index, name;
        fields >> index >> name;
        sinkNames[index] = name;
    }
    std::vector<std::string> played;
    std::istringstream inputs(test_support::Pactl("list short sink-inputs"));
    for (std::string line; std::getline(inputs, line);) {
        std::istringstream fields(line);
        std::string index, sink;
        fields >> index >> sink;
        played.push_back(sinkNames[sink]);
    }
    return played;
}

// Whether the sink inputs come to play on exactly these sinks within 5 s: a server under load
// links a new stream, and carries out a move, in its own time.
bool ComesToPlayOn(const std::vector<std::string>& sinks) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (SinksPlayedOn() != sinks) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string FirstSinkInput() {
    std::istringstream fields(test_support::Pactl("list short sink-inputs"));
    std::string index;
    fields >> index;
    return index;
}

// The level of each of the sink's two channels over 600 ms of what it plays, in dB of full
// scale (the RMS; silence as -200).
std::array<double, 2> ChannelLevels() {
    test_support::MonitorCapture capture(100ms, {"kvnull.monitor", "s16le", 48000, 2});
    std::this_thread::sleep_for(600ms);
    const test_support::Samples heard = capture.Finish();
    std::array<double, 2> levels{-200, -200};
    for (std::size_t channel = 0; channel < levels.size(); ++channel) {
        double power = 0;
        std::size_t count = 0;
        for (std::size_t i = channel; i < heard.size(); i += levels.size()) {
            power += static_cast<double>(heard[i]) * heard[i];
            ++count;
        }
        if (power > 0) {
            levels[channel] =
                10 * std::log10(power / static_cast<double>(count) / (32767.0 * 32767.0));
        }
    }
    return levels;
}

std::vector<std::uint8_t> Tone() {
    SignalStream stream;
    SynthesizeTone(ReadToneRequest({}), stream);
    return {stream.Bytes().begin(), stream.Bytes().end()};
}

// One timed tone of a second on the device, heard to its end without a failure.
void ExpectHeardToItsEnd(DeviceId id) {
    PlayingTone tone(Tone(), 1, id);
    EXPECT_TRUE(WaitDone(tone.header, 4000));
    EXPECT_EQ(tone.device.Failure(), "");
}

class SinkChange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server->Start());
        other_ = LoadSink("kvother", "Other");
        ASSERT_FALSE(other_.empty());
    }
    void TearDown() override { server->Stop(); }

    std::string other_;
};

// Longer than libpulse's 30 s timeout of a question: the server owes answers that never come.
TEST_F(SinkChange, AfterALongStallTheToneHasEndedOrGoesOnAndTheNextOnePlays) {
    {
        PlayingTone tone(Tone(), kLoopForever);
        std::this_thread::sleep_for(300ms);
        server->Freeze(true);
        std::this_thread::sleep_for(41s);
        server->Freeze(false);
        std::this_thread::sleep_for(2s);
        if (tone.header.IsDone()) {
            EXPECT_EQ(tone.device.Failure(), "the device stopped playing");
        }
    }
    ExpectHeardToItsEnd(DeviceId{});
}

// Twice: PipeWire (0.3.65) left a stream's second link to the sink paused at each resume, and
// the tone went on in one channel only.
TEST_F(SinkChange, ASuspendedSinkHoldsTheToneUntilItResumesAtItsLevel) {
    PlayingTone tone(Tone(), kLoopForever);
    std::this_thread::sleep_for(300ms);
    const std::array<double, 2> before = ChannelLevels();
    // The default tone, at full scale: its RMS in each channel.
    EXPECT_NEAR(before[0], -3.0, 0.5);
    EXPECT_NEAR(before[1], before[0], 0.1);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(std::system("pactl suspend-sink kvnull 1"), 0);
        std::this_thread::sleep_for(2500ms);
        EXPECT_FALSE(tone.header.IsDone()) << tone.device.Failure();
        ASSERT_EQ(std::system("pactl suspend-sink kvnull 0"), 0);
        std::this_thread::sleep_for(500ms);
        const std::array<double, 2> after = ChannelLevels();
        EXPECT_NEAR(after[0], before[0], 0.1) << round;
        EXPECT_NEAR(after[1], before[1], 0.1) << round;
        EXPECT_FALSE(tone.header.IsDone()) << tone.device.Failure();
    }
    EXPECT_EQ(SinksPlayedOn(), std::vector<std::string>{"kvnull"});
}

// Volume changes of the sink under a tone leave it whole (each comes with a change of the sink,
// as a resume does, and a pause of the stream then would be heard).
TEST_F(SinkChange, VolumeChangesUnderAToneOpenNoHole) {
    PlayingTone tone(Tone(), kLoopForever);
    std::this_thread::sleep_for(300ms);
    test_support::MonitorCapture capture(100ms, {"kvnull.monitor", "s16le", 48000, 2});
    for (int change = 0; change < 30; ++change) {
        ASSERT_EQ(std::system("pactl set-sink-volume kvnull 90%"), 0);
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(std::system("pactl set-sink-volume kvnull 100%"), 0);
        std::this_thread::sleep_for(100ms);
    }
    const test_support::Sounding sounding = test_support::SoundingOf(capture.Finish());
    ASSERT_TRUE(sounding.any);
    // In frames of two samples: 1 ms at 48 kHz.
    EXPECT_LT(sounding.longestQuiet, 2 * 48u) << sounding.longestQuiet;
    EXPECT_FALSE(tone.header.IsDone()) << tone.device.Failure();
}

// The list starts with the default sink; an id keeps the sink it was listed with.
TEST_F(SinkChange, TheDefaultSinkIsListedFirstAndAnIdKeepsItsSink) {
    EXPECT_EQ(WaveOut::DeviceNames(), (std::vector<std::string>{"Null Output", "Other"}));
    ASSERT_EQ(std::system("pactl set-default-sink kvother"), 0);
    {
        PlayingTone tone(Tone(), kLoopForever, DeviceId{0});
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(SinksPlayedOn(), std::vector<std::string>{"kvnull"});
    }
    EXPECT_EQ(WaveOut::DeviceNames(), (std::vector<std::string>{"Other", "Null Output"}));
    PlayingTone tone(Tone(), kLoopForever, DeviceId{0});
    std::this_thread::sleep_for(300ms);
    // Beside the closed tone's stream, silent for its linger.
    const std::vector<std::string> played = SinksPlayedOn();
    EXPECT_EQ(std::count(played.begin(), played.end(), "kvother"), 1);
}

// A tone the user moves plays on where it was moved; the next ON plays on the device the
// window shows, also within the closed stream's linger.
TEST_F(SinkChange, AMovedToneGoesOnWhereItWasMovedAndTheNextOnPlaysOnTheShownDevice) {
    ASSERT_EQ(WaveOut::DeviceNames().at(0), "Null Output");
    {
        PlayingTone tone(Tone(), kLoopForever, DeviceId{0});
        ASSERT_TRUE(ComesToPlayOn({"kvnull"})) << SinksPlayedOn().size();
        ASSERT_EQ(std::system(("pactl move-sink-input " + FirstSinkInput() + " kvother").c_str()),
                  0);
        ASSERT_TRUE(ComesToPlayOn({"kvother"})) << SinksPlayedOn().size();
        std::this_thread::sleep_for(1500ms);
        EXPECT_FALSE(tone.header.IsDone()) << tone.device.Failure();
        EXPECT_EQ(SinksPlayedOn(), std::vector<std::string>{"kvother"});
    }
    PlayingTone tone(Tone(), kLoopForever, DeviceId{0});
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(tone.header.IsDone()) << tone.device.Failure();
    const std::vector<std::string> played = SinksPlayedOn();
    EXPECT_EQ(std::count(played.begin(), played.end(), "kvnull"), 1);
}

// The window listed a device that was replaced by another while it was idle: ON names the
// listed one, and nothing plays on the one that took its place.
TEST_F(SinkChange, ADeviceReplacedWhileIdleIsNamedAndNothingPlaysElsewhere) {
    ASSERT_EQ(WaveOut::DeviceNames().at(1), "Other");
    ASSERT_EQ(std::system(("pactl unload-module " + other_).c_str()), 0);
    ASSERT_FALSE(LoadSink("kvthird", "Third").empty());
    WaveOut device;
    try {
        device.Open(DeviceId{1}, WaveFormat{});
        ADD_FAILURE() << "opened a device that is gone";
    } catch (const SoundDeviceError& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot open the sound device \"Other\": the device is no longer available");
    }
    EXPECT_TRUE(SinksPlayedOn().empty());
}

// The device under a tone goes away: the tone ends with the message, also where the server
// carries the stream to the default sink.
TEST_F(SinkChange, ADeviceThatGoesAwayUnderAToneEndsItWhereverTheServerWouldMoveIt) {
    ASSERT_EQ(WaveOut::DeviceNames().at(1), "Other");
    PlayingTone tone(Tone(), kLoopForever, DeviceId{1});
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(std::system(("pactl unload-module " + other_).c_str()), 0);
    EXPECT_TRUE(WaitDone(tone.header, 2000));
    EXPECT_EQ(tone.device.Failure(), "the device is no longer available");
    tone.Stop();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(SinksPlayedOn().empty());
}

} // namespace
} // namespace kelvaro::audio::testing

int main(int argc, char** argv) {
    return kelvaro::test_support::RunTestsWithOwnServer(
        argc, argv, "kelvaro-sinks", KELVARO_TEST_SERVER_KIND, kelvaro::audio::testing::server);
}
