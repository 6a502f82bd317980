// kelvaro-render --play and --list-devices as a user runs them: on the null device (its record
// compared with the rendered signal) and on private sound servers that go away.

#include "RenderProcess.h"
#include "signal/Synthesis.h"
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
using render_testing::Synthesized;

std::string Repeated(const std::string& block, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += block;
    }
    return all;
}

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
    } cases[] = {
        {{"--play", "--duration", "2"}, Repeated(tone, 2)},
        {{"--play", "--duration", "x"}, ""}, // the lenient reading: 0 passes
        {{"--play", "--mode", "sweep", "--duration", "1", "--freq", "x"},
         Synthesized({.ConstantMode = false, .Duration = "1"})},
        {{"--play", "--mode", "sweep", "--duration", "0", "--device", "7"}, ""}, // opens nothing
    };
    for (const auto& c : cases) {
        fs::remove(Record());
        const Outcome run = Run(c.arguments, NullDevice());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
        EXPECT_TRUE(ReadFile(Record()) == c.played) << c.arguments[2] << " " << c.arguments[3];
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
    EXPECT_EQ(missing.err, "Cannot open the sound device \"device 1\": there is no such device\n");
    EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(Play, AServerThatIsGoneOrGoesAwayEndsTheToneWithTheReason) {
    for (const char* command : {"--play", "--list-devices"}) {
        const Outcome none = Run({command}, Server());
        EXPECT_EQ(none.status, 3) << command;
        EXPECT_EQ(none.err, "Cannot open the sound device \"default device\": the sound server "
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
        EXPECT_EQ(gone.err, "The sound device \"Null Output\" stopped: the sound server stopped\n")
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
