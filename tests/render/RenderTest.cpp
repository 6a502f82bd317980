// The renderer as a user runs it: the built program, its files, its messages and exit codes.

#include "RenderProcess.h"
#include "signal/Synthesis.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

using render_testing::Outcome;
using render_testing::ReadFile;
using render_testing::Synthesized;

class Render : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvaro-render-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    Outcome Start(std::vector<std::string> arguments) {
        return render_testing::RunRender(folder_, std::move(arguments));
    }

    std::string Output() const { return (folder_ / "out.pcm").string(); }

    fs::path folder_;
};

TEST_F(Render, DefaultsAreTheWindowsInitialSettings) {
    const Outcome run = Start({"-o", Output()});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string pcm = ReadFile(Output());
    ASSERT_EQ(pcm.size(), 88200u);
    EXPECT_EQ(pcm.substr(0, 4), "\x2D\x12\xFB\x23");
    EXPECT_EQ(pcm, Synthesized(ToneSettings{}));
}

TEST_F(Render, TextsAreReadAsTheWindowReadsThem) {
    const struct {
        std::vector<std::string> arguments;
        ToneSettings settings;
    } cases[] = {
        {{"--level=-6 "}, {.Level = "-6 "}},
        {{"--level", "-6dB", "--wave", "triangle"}, {.Level = "-6dB", .WaveIndex = 2}},
        {{"--freq=440", "--wave=square"}, {.Frequency = "440", .WaveIndex = 1}},
        {{"--mode", "sweep", "--freq", "12ab"}, {.ConstantMode = false, .Frequency = "12ab"}},
        {{"--mode=sweep", "--init= 20", "--final=$100", "--duration", "1", "--level", "-37.5"},
         {.ConstantMode = false,
          .InitFrequency = " 20",
          .FinalFrequency = "$100",
          .Duration = "1",
          .Level = "-37.5"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", Output()});
        const Outcome run = Start(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(Output()), Synthesized(c.settings)) << arguments[0];
    }
}

TEST_F(Render, WritesAWavFileOrStandardOutput) {
    const Outcome wav = Start({"--wav", "--mode", "sweep", "-o", Output()});
    ASSERT_EQ(wav.status, 0) << wav.err;
    const std::string file = ReadFile(Output());
    ASSERT_EQ(file.size(), 44u + 264600u);
    const std::string header = file.substr(0, 44);
    const std::string expected = std::string("RIFF") + std::string("\xBC\x09\x04\x00", 4) +
                                 "WAVEfmt " + std::string("\x10\0\0\0\1\0\1\0", 8) +
                                 std::string("\x44\xAC\0\0\x88\x58\x01\0\2\0\x10\0", 12) + "data" +
                                 std::string("\x98\x09\x04\x00", 4);
    EXPECT_EQ(header, expected);
    EXPECT_EQ(file.substr(44), Synthesized({.ConstantMode = false}));

    const Outcome out = Start({"--freq=15000", "-o", "-"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, Synthesized({.Frequency = "15000"}));
}

TEST_F(Render, ErrorsGiveTheMessageAndWriteNothing) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {{"--freq", "12ab"}, 2, "'12ab' is not a valid integer value\n"},
        {{"--mode=sweep", "--duration=3 "}, 2, "'3 ' is not a valid integer value\n"},
        {{"--level", "800"}, 2, "Floating point overflow\n"},
        {{"--mode=sweep", "--duration=50000"},
         2,
         "Duration '50000' is out of range: a sweep lasts at most 48695 seconds\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", Output()});
        const Outcome run = Start(arguments);
        EXPECT_EQ(run.status, c.status) << arguments[0];
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(fs::exists(Output()));
    }
    const std::string missing = (folder_ / "missing" / "out.pcm").string();
    const Outcome run = Start({"-o", missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot create file " + missing + "\n");
}

// A disk that fills up while the threads write their pieces, made by a file size limit: the
// message, and the old file as it was with nothing beside it.
TEST_F(Render, AFullDiskMidWayLeavesTheOldFile) {
    const std::string old = "old content";
    { std::ofstream(Output(), std::ios::binary) << old; }
    const Outcome run =
        render_testing::RunProgram("/bin/sh", folder_,
                                   {"-c", "ulimit -f 100 && trap '' XFSZ && exec \"$0\" \"$@\"",
                                    render_testing::BuiltRender().string(), "--mode", "sweep",
                                    "--duration", "10", "-o", Output()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Stream write error\n");
    EXPECT_EQ(ReadFile(Output()), old);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "out.pcm"), 1);
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const std::string& name) { return name.ends_with(".tmp"); }));
}

// A usage error names the problem in one line and points to --help, with exit 2 and nothing
// written.
TEST_F(Render, UsageErrorsNameTheProblem) {
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{"--wave", "saw", "-o", "-"}, "--wave must be sine, square or triangle, not 'saw'"},
        {{"--mode=chirp", "-o", "-"}, "--mode must be tone or sweep, not 'chirp'"},
        {{"--bogus", "1", "-o", "-"}, "unknown option --bogus"},
        {{"-o", "-", "--bogus"}, "unknown option --bogus"},
        {{"-o", "-", "--bogus=1"}, "unknown option --bogus"},
        {{"x.pcm", "-o", "-"}, "unexpected argument x.pcm"},
        {{"-o", "-", "-"}, "unexpected argument -"},
        {{"--wav=yes", "-o", "-"}, "option --wav takes no value"},
        {{"--level"}, "option --level needs a value"},
        {{"--freq", "440"}, "no output given: use -o FILE, -o - for standard output, or --play"},
        {{"-o", ""}, "option -o needs a file name, or - for standard output"},
        {{"--output="}, "option --output needs a file name, or - for standard output"},
        {{"--raw", "--wav", "-o", "-"}, "--raw and --wav exclude each other"},
        {{"--loop", "-o", "-"}, "--loop needs --play"},
    };
    for (const auto& c : cases) {
        const Outcome run = Start(c.arguments);
        EXPECT_EQ(run.status, 2) << c.problem;
        EXPECT_EQ(run.err, "kelvaro-render: " + c.problem +
                               "\nTry 'kelvaro-render --help' for more information.\n");
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(Render, HelpAndVersion) {
    const Outcome help = Start({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--level TEXT", "--raw", "--full-duration", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const Outcome version = Start({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kelvaro-render " KELVARO_VERSION "\n");
    EXPECT_TRUE(version.err.empty());
}

// A render must not load Qt or the sound program: a copy of the program in a folder without the
// sound program renders all the same, with no Qt library among the files the loader maps, and
// only asking for the devices reports the sound program missing.
TEST_F(Render, RendersWithoutTheSoundProgramThatOnlyPlayingNeeds) {
    const fs::path program = folder_ / "bin" / "kelvaro-render";
    fs::create_directory(folder_ / "bin");
    fs::copy_file(render_testing::BuiltRender(), program);

    const Outcome render =
        render_testing::RunProgram(program, folder_, {"-o", Output()}, {"LD_DEBUG=files"});
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(ReadFile(Output()), Synthesized({}));
    EXPECT_NE(render.err.find("file=libc.so.6"), std::string::npos) << render.err;
    EXPECT_EQ(render.err.find("libQt6"), std::string::npos) << render.err;

    const Outcome list = render_testing::RunProgram(program, folder_, {"--list-devices"});
    EXPECT_EQ(list.status, 3);
    EXPECT_TRUE(list.out.empty());
    EXPECT_EQ(list.err,
              "kelvaro-render: cannot start the sound program: " +
                  (fs::canonical(folder_) / "libexec/kelvaro/kelvaro-render-audio").string() +
                  ": No such file or directory\n");
}

} // namespace
} // namespace kelvaro
