// SPDX-License-Identifier: GPL-3.0-or-later
// kelvaro-render --play and --list-devices as a user runs them: on the null device (its record
// compared with the rendered signal) and on private sound servers that go away.

#include "RenderProcess.h"
#include "signal/Synthesis.h"
#include "signal/ideal/Measurement.h"
#include "support/Capture.h"
#include "support/SoundServer.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using render_testing::Outcome;
using render_testing::ReadFile;
using render_testing::Repeated;
using render_testing::Synthesized;

class Play : public testing::Test {
protected:
    // Runs kelvaro-render with the given environment added; `whilePlaying` runs once it has
    // been started, then the program is waited for.
    Outcome Run(std::vector<std::string> arguments, std::vector<std::string> environment,
                const std::function<void(pid_t)>& whilePlaying = {}) {
        return render_testing::RunRender(folder_, std::move(arguments), std::move(environment),
                                         whilePlaying);
    }

    std::vector<std::string> NullDevice() const {
        return {"KELVARO_AUDIO=null", "KELVARO_AUDIO_RECORD=" + Record().string()};
    }
    fs::path Record() const { return folder_ / "record.raw"; }

    std::vector<std::string> StartServer() {
        EXPECT_TRUE(server_.Start());
        return server_.Environment();
    }
    std::vector<std::string> Server() const { return server_.Environment(); }

    const test_support::TemporaryFolder temporary_{"kelvaro-play"};
    const fs::path folder_ = temporary_.path();
    test_support::PrivateServer server_{folder_ / "server"};
};

TEST_F(Play, PlaysWhatItRendersWithTheLoopCountOfTheWindow) {
    const std::string tone = Synthesized({});
    const struct {
        std::vector<std::string> arguments;
        std::string played;
        std::string warnings;
    } cases[] = {
        {{"--play", "--duration", "2"}, Repeated(tone, 2), ""},
        // The lenient reading, said: 0 passes.
        {{"--play", "--duration", "x"},
         "",
         "kelvaro-render: --duration 'x' is read as 0 seconds\n"},
        {{"--play", "--mode", "sweep", "--duration", "1", "--freq", "x"},
         Synthesized({.ConstantMode = false, .Duration = "1"}),
         ""},
        {{"--play", "--mode", "sweep", "--duration", "0", "--device", "7"},
         "",
         ""}, // opens nothing
    };
    for (const auto& c : cases) {
        fs::remove(Record());
        const Outcome run = Run(c.arguments, NullDevice());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.warnings);
        EXPECT_TRUE(ReadFile(Record()) == c.played) << c.arguments[2] << " " << c.arguments[3];
    }
}

// Other rates, layouts and shapes play what they render, in its own format: a tone lasting its
// Duration and a sweep once, a tone's block Duration times.
TEST_F(Play, PlaysOtherLayoutsAsRendered) {
    ideal::MeasurementSettings right;
    right.texts = {.Duration = "1", .Level = "-10"};
    right.layout = {.rate = 48000, .channels = 2, .carrier = ideal::Carrier::Right};
    ideal::MeasurementSettings block = right;
    block.layout = {.rate = 48000};
    block.block = true;
    ideal::MeasurementSettings sweep;
    sweep.texts = {.ConstantMode = false, .Duration = "1"};
    sweep.sweep = ideal::SweepShape::Log;
    sweep.fadeMilliseconds = 20;
    const auto bytes = [](const ideal::MeasurementSettings& settings) {
        const std::vector<std::uint8_t> signal = ideal::Render(settings).bytes;
        return std::string(signal.begin(), signal.end());
    };
    const struct {
        std::vector<std::string> arguments;
        std::string played;
    } cases[] = {
        {{"--play", "--rate", "48000", "--channel", "right", "--duration", "1", "--level=-10"},
         bytes(right)},
        {{"--play", "--rate", "48000", "--block", "--duration", "2", "--level=-10"},
         Repeated(bytes(block), 2)},
        {{"--play", "--mode", "sweep", "--sweep", "log", "--duration", "1", "--fade", "20"},
         bytes(sweep)},
    };
    for (const auto& c : cases) {
        fs::remove(Record());
        const Outcome run = Run(c.arguments, NullDevice());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadFile(Record()) == c.played) << c.arguments[1] << " " << c.arguments[2];
    }
}

// What a sink of the signal's own format hears of --play, sample for sample: a null sink of that
// rate, channel count and sample format made the server's default, its monitor read as it plays.
TEST_F(Play, ASinkOfTheSignalsFormatHearsItExactly) {
    const std::vector<std::string> server = StartServer();
    server_.UseInThisProcess();
    const struct {
        std::vector<std::string> format;
        std::string sampleFormat; // the sink's and the monitor's, as the server names it
    } formats[] = {
        {{"--bits", "16"}, "s16le"},
        {{"--bits", "24"}, "s24le"},
        {{"--encoding", "float"}, "float32le"},
    };
    for (const auto& f : formats) {
        const std::string sink = "kv48_" + f.sampleFormat;
        ASSERT_NE(test_support::Pactl("load-module module-null-sink sink_name=" + sink +
                                      " format=" + f.sampleFormat +
                                      " rate=48000 channels=2 norewinds=1"),
                  "")
            << f.sampleFormat;
        test_support::Pactl("set-default-sink " + sink);
        std::vector<std::string> play = {"--play", "--mode",     "sweep",   "--sweep", "log",
                                         "--init", "20",         "--final", "20000",   "--duration",
                                         "1",      "--level=-6", "--fade",  "20",      "--rate",
                                         "48000",  "--channel",  "right"};
        play.insert(play.end(), f.format.begin(), f.format.end());
        std::vector<std::string> rendered = play;
        rendered.front() = "--raw";
        rendered.insert(rendered.end(), {"-o", "-"});
        const std::string signal = render_testing::RunRender(folder_, rendered).out;
        ASSERT_FALSE(signal.empty());

        test_support::MonitorCapture capture(
            100ms,
            {.source = sink + ".monitor", .format = f.sampleFormat, .rate = 48000, .channels = 2});
        const Outcome played = Run(play, server);
        const test_support::Samples heard = capture.Finish();
        EXPECT_EQ(played.status, 0) << played.err;
        const std::string bytes(reinterpret_cast<const char*>(heard.data()),
                                heard.size() * sizeof(std::int16_t));
        EXPECT_NE(bytes.find(signal), std::string::npos)
            << f.sampleFormat << ": the sink did not hear the signal exactly";
    }
}

TEST_F(Play, ALoopEndsCleanlyOnCtrlC) {
    const Outcome run = Run({"--play", "--loop", "--freq", "440"}, NullDevice(), [](pid_t pid) {
        std::this_thread::sleep_for(1500ms);
        ::kill(pid, SIGINT);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string tone = Synthesized({.Frequency = "440"});
    const std::string played = ReadFile(Record());
    EXPECT_GE(played.size(), tone.size());
    EXPECT_LT(played.size(), 3 * tone.size());
    EXPECT_TRUE(played == Repeated(tone, 3).substr(0, played.size()));
}

TEST_F(Play, ListsTheDevicesAndNamesOneThatIsNotThere) {
    const Outcome list = Run({"--list-devices"}, NullDevice());
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "0: Null Output\n");
    const Outcome missing = Run({"--play", "--device", "1"}, NullDevice());
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(
        missing.err,
        "kelvaro-render: Cannot open the sound device \"device 1\": there is no such device\n");
    EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(Play, AServerThatIsGoneOrGoesAwayEndsTheToneWithTheReason) {
    for (const char* command : {"--play", "--list-devices"}) {
        const Outcome none = Run({command}, Server());
        EXPECT_EQ(none.status, 3) << command;
        EXPECT_EQ(
            none.err,
            "kelvaro-render: Cannot open the sound device \"default device\": the sound server "
            "cannot be reached\n")
            << command;
        EXPECT_EQ(none.out, "") << command;
    }

    const std::vector<std::string> server = StartServer();
    const Outcome list = Run({"--list-devices"}, server);
    EXPECT_EQ(list.out, "0: Null Output\n");
    // A looped tone, a timed one and a sweep, each with the server stopped under it.
    const std::vector<std::string> tones[] = {
        {"--play", "--loop"}, {"--play", "--duration", "5"}, {"--play", "--mode", "sweep"}};
    for (const auto& arguments : tones) {
        ASSERT_TRUE(server_.Start());
        const Outcome gone = Run(arguments, server, [this](pid_t) {
            std::this_thread::sleep_for(700ms);
            server_.Stop();
        });
        EXPECT_EQ(gone.status, 3) << arguments[1];
        EXPECT_EQ(gone.err, "kelvaro-render: The sound device \"Null Output\" stopped: the sound "
                            "server stopped\n")
            << arguments[1];
    }
}

// Stops at any moment of a run, from the start of the process on, end it in order: by the
// program's own exit, or, before it has set up its handlers, by the signal's default action;
// never by a crash.
TEST_F(Play, StopsAtRandomMomentsNeverCrash) {
    const std::vector<std::string> server = StartServer();
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delayUs(0, 120'000);
    for (int run = 0; run < 40; ++run) {
        const int stop = run % 2 == 0 ? SIGINT : SIGTERM;
        const auto delay = std::chrono::microseconds(delayUs(random));
        const Outcome outcome = Run({"--play", "--loop"}, server, [&](pid_t pid) {
            std::this_thread::sleep_for(delay);
            ::kill(pid, stop);
        });
        const bool orderly = outcome.status == 0 || outcome.signal == stop;
        EXPECT_TRUE(orderly) << "run " << run << " stopped after " << delay.count()
                             << " us: status " << outcome.status << ", signal " << outcome.signal
                             << "\n"
                             << outcome.err;
    }
}

} // namespace
} // namespace kelvaro
