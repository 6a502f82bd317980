// SPDX-License-Identifier: GPL-3.0-or-later
// The wave output layer when its sound server goes away and comes back, in one process: a
// private server of this program alone (the kind in KELVARO_TEST_SERVER_KIND), stopped and
// started under a playing tone.

#include "PlayingTone.h"
#include "WaitDone.h"
#include "audio/WaveOut.h"
#include "signal/Errors.h"
#include "signal/Synthesis.h"
#include "support/Capture.h"
#include "support/Repeats.h"
#include "support/SoundServer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kelvaro::audio::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test_support::HoldsRepeats;
using test_support::MonitorCapture;
using test_support::PrivateServer;
using test_support::SamplesOf;

PrivateServer* server = nullptr;

std::vector<std::uint8_t> Tone() {
    SignalStream stream;
    SynthesizeTone(ReadToneRequest({}), stream);
    return {stream.Bytes().begin(), stream.Bytes().end()};
}

class ServerFault : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server->Start()); }
    void TearDown() override { server->Stop(); }

    // Plays `loops` passes of the tone and captures them at the sink's monitor.
    void PlayAndHear(std::uint32_t loops) {
        const std::vector<std::uint8_t> tone = Tone();
        MonitorCapture capture;
        {
            PlayingTone playing(tone, loops);
            EXPECT_TRUE(WaitDone(playing.header, 1000 * static_cast<int>(loops) + 3000));
            EXPECT_EQ(playing.device.Failure(), "");
        }
        EXPECT_TRUE(HoldsRepeats(capture.Finish(), SamplesOf(tone), loops));
    }
};

TEST_F(ServerFault, AServerThatStopsUnderAToneEndsItWithTheReason) {
    const std::vector<std::uint8_t> tone = Tone();
    for (const std::uint32_t loops : {kLoopForever, 5u}) {
        if (loops != kLoopForever) {
            ASSERT_TRUE(server->Start());
        }
        PlayingTone playing(tone, loops);
        std::this_thread::sleep_for(500ms);
        EXPECT_FALSE(playing.header.IsDone());
        server->Stop();
        EXPECT_TRUE(WaitDone(playing.header, 2000)) << loops;
        EXPECT_EQ(playing.device.Failure(), "the sound server stopped") << loops;
        EXPECT_EQ(playing.device.DeviceName(), "Null Output");
    }
}

// PulseAudio ends a stream whose sink is unloaded; PipeWire keeps it, unlinked, or carries it
// to another sink: either way the tone ends, naming the device as gone.
TEST_F(ServerFault, ADeviceThatGoesAwayUnderALoopedToneEndsIt) {
    const bool pulse = std::string_view(KELVARO_TEST_SERVER_KIND) == "pulse";
    const std::string removeSink = std::string("XDG_RUNTIME_DIR=") + getenv("XDG_RUNTIME_DIR") +
                                   (pulse ? " pactl unload-module module-null-sink"
                                          : " PIPEWIRE_RUNTIME_DIR=$XDG_RUNTIME_DIR pw-cli "
                                            "destroy kvnull") +
                                   " >/dev/null 2>&1";
    PlayingTone playing(Tone(), kLoopForever);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(std::system(removeSink.c_str()), 0);
    EXPECT_TRUE(WaitDone(playing.header, 3000));
    EXPECT_EQ(playing.device.Failure(), "the device is no longer available");
}

// A server that takes the connection and then never answers fails the Open; it does not hang it.
TEST_F(ServerFault, AServerThatNeverAnswersFailsTheOpen) {
    server->Stop();
    const fs::path socketPath = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "pulse" / "native";
    fs::create_directories(socketPath.parent_path());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    WaveOut device;
    try {
        device.Open(DeviceId{}, WaveFormat{});
        ADD_FAILURE() << "opened on a server that does not answer";
    } catch (const SoundDeviceError& error) {
        EXPECT_STREQ(error.what(), "Cannot open the sound device \"default device\": the sound "
                                   "server does not answer");
    }
    ::close(listener);
    fs::remove_all(socketPath.parent_path());
}

TEST_F(ServerFault, TheNextOpenAfterTheServerIsBackPlays) {
    PlayAndHear(1);
    server->Stop();
    const std::string unreachable =
        "Cannot open the sound device \"default device\": the sound server cannot be reached";
    WaveOut device;
    try {
        device.Open(DeviceId{}, WaveFormat{});
        ADD_FAILURE() << "opened with no server";
    } catch (const SoundDeviceError& error) {
        EXPECT_EQ(error.what(), unreachable);
    }
    EXPECT_FALSE(device.IsOpen());
    try {
        WaveOut::DeviceNames();
        ADD_FAILURE() << "listed with no server";
    } catch (const SoundDeviceError& error) {
        EXPECT_EQ(error.what(), unreachable);
    }
    ASSERT_TRUE(server->Start());
    PlayAndHear(2);
}

// A stream that goes (at the end of its linger, or when the program exits) while its questions
// to the server are unanswered must never be called back with their answers.
TEST_F(ServerFault, AnswersThatComeAfterAStreamWentAreDropped) {
    const std::vector<std::uint8_t> tone = Tone();
    {
        WaveHeader header;
        FillHeader(header, tone, kLoopForever);
        WaveOut device;
        device.Open(DeviceId{}, WaveFormat{});
        device.Prepare(header);
        server->Freeze(true);
        device.Write(header);
        std::this_thread::sleep_for(300ms); // the play position is asked for again meanwhile
        device.Reset();
        device.Unprepare(header);
        device.Close();
    }
    std::this_thread::sleep_for(3500ms); // past the closed stream's linger
    server->Freeze(false);
    std::this_thread::sleep_for(300ms);
    PlayAndHear(1);
}

} // namespace
} // namespace kelvaro::audio::testing

int main(int argc, char** argv) {
    return kelvaro::test_support::RunTestsWithOwnServer(
        argc, argv, "kelvaro-fault", KELVARO_TEST_SERVER_KIND, kelvaro::audio::testing::server);
}
