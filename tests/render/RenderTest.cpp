// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer as a user runs it: the built program, its files, its messages and exit codes.

#include "Options.h"
#include "RenderProcess.h"
#include "signal/Synthesis.h"
#include "signal/ideal/Measurement.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

using render_testing::Outcome;
using render_testing::ReadFile;
using render_testing::Repeated;
using render_testing::Synthesized;

// The header of a WAV file of `dataBytes`, 16-bit mono at 44100 Hz.
std::string WavHeaderOf(std::size_t dataBytes) {
    const auto header = ideal::WavHeader({}, dataBytes);
    return {header.begin(), header.end()};
}

// Each test gets a fresh fixture and so a folder of its own. RunProgram puts its files "stdout"
// and "stderr" into that folder too, next to whatever the renderer writes, so a test that lists
// the folder must expect them.
class Render : public testing::Test {
protected:
    Outcome Start(std::vector<std::string> arguments) {
        return render_testing::RunRender(folder_, std::move(arguments));
    }

    std::string Output() const { return (folder_ / "out.pcm").string(); }

    const test_support::TemporaryFolder temporary_{"kelvaro-render"};
    // Initialised from temporary_, which therefore has to stay declared before it.
    const fs::path folder_ = temporary_.path();
};

TEST_F(Render, DefaultsAreTheWindowsInitialSettings) {
    const Outcome run = Start({"-o", Output()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string pcm = ReadFile(Output());
    ASSERT_EQ(pcm.size(), 3 * 88200u);
    EXPECT_EQ(pcm.substr(0, 4), "\x2D\x12\xFB\x23");
    EXPECT_EQ(pcm, Repeated(Synthesized(ToneSettings{}), 3));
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
        arguments.insert(arguments.end(), {"--block", "-o", Output()});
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

    const Outcome out = Start({"--freq=15000", "--block", "-o", "-"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, Synthesized({.Frequency = "15000"}));
}

TEST_F(Render, ErrorsGiveTheMessageAndWriteNothing) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {{"--freq", "12ab"}, 2, "'12ab' is not a valid integer value"},
        {{"--mode=sweep", "--duration=3 "}, 2, "'3 ' is not a valid integer value"},
        {{"--level", "800"}, 2, "Floating point overflow"},
        {{"--fade", "1e10"}, 2, "A fade lasts at most 1000000000 ms"},
        {{"--mode=sweep", "--duration=50000"},
         2,
         "Duration '50000' is out of range: a sweep lasts at most 48695 seconds"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", Output()});
        const Outcome run = Start(arguments);
        EXPECT_EQ(run.status, c.status) << arguments[0];
        EXPECT_EQ(run.err, "kelvaro-render: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(Output()));
    }
}

// A file that cannot be written is named with the system's reason, exit 1: a missing folder, a
// folder the user may not write, a directory, a device that is full.
TEST_F(Render, FilesThatCannotBeWrittenAreNamedWithTheReason) {
    const fs::path locked = folder_ / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = ::geteuid() == 0;
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {(folder_ / "missing" / "out.pcm").string(),
         "Cannot create file " + (folder_ / "missing" / "out.pcm").string() +
             ": No such file or directory"},
        {(locked / "out.wav").string(),
         "Cannot create file " + (locked / "out.wav").string() + ": Permission denied"},
        {folder_.string(), "Cannot create file " + folder_.string() + ": Is a directory"},
        {"/dev/full", "Cannot write file /dev/full: No space left on device"},
    };
    for (const auto& c : cases) {
        if (root && c.path.starts_with(locked.string())) {
            continue; // root writes into any folder
        }
        const Outcome run = Start({"-o", c.path});
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_EQ(run.err, "kelvaro-render: " + c.message + "\n");
    }
    fs::permissions(locked, fs::perms::owner_all);
}

// A file on a file system mounted read-only (a tmpfs in a mount namespace of the program's own)
// is refused with that reason, not as a permission of the file's, which allows writing.
TEST_F(Render, AFileOnAReadOnlyFileSystemSaysSo) {
    const fs::path mount = folder_ / "mount";
    fs::create_directory(mount);
    const std::string file = (mount / "old.wav").string();
    if (render_testing::RunProgram("/usr/bin/unshare", folder_, {"-m", "true"}).status != 0) {
        GTEST_SKIP() << "no mount namespace of its own here (a chroot, or not the superuser)";
    }
    // 97: no mount namespace here (not the superuser, or a container that forbids it).
    const std::string script = "mount -t tmpfs tmpfs \"$1\" && echo old >\"$2\" && "
                               "mount -o remount,ro \"$1\" || exit 97; "
                               "\"$3\" -o \"$2\"; status=$?; cat \"$2\"; exit $status";
    const Outcome run = render_testing::RunProgram("/usr/bin/unshare", folder_,
                                                   {"-m", "sh", "-c", script, "sh", mount.string(),
                                                    file, render_testing::BuiltRender().string()});
    if (run.status == 97) {
        GTEST_SKIP() << "no mount namespace of its own: " << run.err;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kelvaro-render: Cannot create file " + file + ": Read-only file system\n");
    EXPECT_EQ(run.out, "old\n");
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
    EXPECT_EQ(run.err, "kelvaro-render: Cannot write file " + Output() + ": File too large\n");
    EXPECT_EQ(ReadFile(Output()), old);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "out.pcm"), 1);
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const std::string& name) { return name.ends_with(".tmp"); }));
}

// A device, a FIFO and standard output by its name are written into as they are, in order, as
// a Unix tool writes them.
TEST_F(Render, WritesIntoDevicesFifosAndStandardOutput) {
    const Outcome null = Start({"-o", "/dev/null"});
    EXPECT_EQ(null.status, 0) << null.err;
    // Standard output is a file here, as after `>` or `>>`: what the shell writes before and
    // after the render stays in it, around the signal.
    for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        const Outcome run = render_testing::RunProgram(
            "/bin/sh", folder_,
            {"-c", "printf before && \"$0\" \"$@\" && printf after",
             render_testing::BuiltRender().string(), "--freq=440", "--block", "-o", name});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out == "before" + Synthesized({.Frequency = "440"}) + "after") << name;
    }

    const std::string fifo = (folder_ / "fifo.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string received;
    std::jthread reader([&] { received = ReadFile(fifo); });
    const Outcome run = Start({"--mode=sweep", "-o", fifo});
    // A render that never opened the FIFO leaves the reader waiting for a writer: one comes.
    const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) {
        ::close(release);
    }
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string sweep = Synthesized({.ConstantMode = false});
    ASSERT_EQ(received.size(), WavHeaderOf(0).size() + sweep.size());
    EXPECT_EQ(received.substr(WavHeaderOf(0).size()), sweep);
}

TEST_F(Render, ANameEndingInWavGetsAWavFileUnlessRaw) {
    const std::string tone = Synthesized({});
    const struct {
        std::vector<std::string> arguments;
        std::string name;
        bool wav;
    } cases[] = {
        {{}, "tone.wav", true},   {{}, "TONE.Wav", true},        {{"--raw"}, "tone.wav", false},
        {{}, "tone.wave", false}, {{"--wav"}, "tone.pcm", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        const std::string path = (folder_ / c.name).string();
        arguments.insert(arguments.end(), {"--block", "-o", path});
        const Outcome run = Start(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(path), c.wav ? WavHeaderOf(tone.size()) + tone : tone) << c.name;
        fs::remove(path);
    }
}

// A tone's file lasts its Duration, as the window plays it: its one second Duration times (the
// text read as playback reads it, and said when it is not read whole); --block writes the one
// second alone; a sweep is written once.
TEST_F(Render, AToneFileLastsItsDuration) {
    const std::string second = Synthesized({});
    const std::string wav = (folder_ / "ten.wav").string();
    const Outcome ten = Start({"--duration", "10", "-o", wav});
    EXPECT_EQ(ten.status, 0) << ten.err;
    EXPECT_EQ(ReadFile(wav), WavHeaderOf(10 * second.size()) + Repeated(second, 10));

    const struct {
        std::vector<std::string> arguments;
        std::size_t seconds;
        std::string warning;
    } cases[] = {
        {{"--full-duration"}, 3, ""},
        {{"--duration", "2", "--full-duration"}, 2, ""},
        {{"--duration", "0"}, 0, ""},
        {{"--duration", "2 s"}, 2, "--duration '2 s' is read as 2 seconds"},
        {{"--duration", "1 s"}, 1, "--duration '1 s' is read as 1 second"},
        {{"--duration", "none"}, 0, "--duration 'none' is read as 0 seconds"},
        {{"--block", "--duration", "10"}, 1, ""},
        {{"--block", "--duration", "none"}, 1, ""}, // the duration is not read
    };
    for (const auto& c : cases) {
        for (const std::string& output : {Output(), std::string("-")}) {
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {"-o", output});
            const Outcome run = Start(arguments);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, c.warning.empty() ? "" : "kelvaro-render: " + c.warning + "\n");
            EXPECT_TRUE((output == "-" ? run.out : ReadFile(Output())) ==
                        Repeated(second, c.seconds))
                << arguments[0] << " " << arguments[1] << " into " << output;
        }
    }

    const Outcome sweep = Start({"--mode=sweep", "--duration", "2", "-o", Output()});
    EXPECT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_EQ(ReadFile(Output()), Synthesized({.ConstantMode = false, .Duration = "2"}));

    fs::remove(Output());
    for (const std::string duration : {"-1", "48696"}) {
        const Outcome run = Start({"--duration", duration, "-o", Output()});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "kelvaro-render: Duration '" + duration +
                               "' is out of range: a tone file lasts at most 48695 seconds\n");
        EXPECT_FALSE(fs::exists(Output()));
    }
}

// Whether the process `pid` has a file of `folder` open, named or not.
bool HasFileOpenIn(pid_t pid, const fs::path& folder) {
    std::error_code error;
    // The links in /proc show resolved paths, so the folder has to be resolved as well. The
    // closing slash keeps a sibling such as "output" from matching "out".
    const std::string prefix = fs::canonical(folder).string() + "/";
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // An unnamed file still shows a link target inside its folder, which is how it can be seen
        // at all. A descriptor closed in the meantime gives an error and an empty path, which does
        // not match.
        if (fs::read_symlink(fd.path(), error).string().starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// A render stopped by a signal while it writes leaves the old file and nothing beside it: its
// new file has no name, or, where the system makes no unnamed files (here: /proc hidden from it,
// in a mount namespace of its own), a short one that SIGINT and SIGTERM remove.
TEST_F(Render, AStoppedRenderLeavesNoTemporaryFile) {
    // A folder apart from folder_, where RunProgram opens the capture files: watching folder_
    // itself would report a file open before the renderer had started writing.
    const fs::path out = folder_ / "out";
    fs::create_directory(out);
    const fs::path path = out / "out.pcm";
    // 2000 seconds are 176400000 bytes, which keeps the renderer writing while the loop below
    // looks for its file.
    const std::vector<std::string> render = {render_testing::BuiltRender().string(), "--mode=sweep",
                                             "--duration=2000", "-o", path.string()};
    const std::string hideProc = "mount -t tmpfs none /proc";
    // A trial run: unshare -rm needs user and mount namespaces, which a system may forbid. The
    // mount stays within the new namespace, so the test's own /proc remains readable.
    const bool namespaces =
        render_testing::RunProgram("/usr/bin/unshare", folder_, {"-rm", "sh", "-c", hideProc})
            .status == 0;
    // SIGKILL is tried only with the unnamed file, as no program can catch it to remove a named
    // one.
    const struct {
        int signal;
        bool named;
    } cases[] = {
        {SIGINT, false}, {SIGTERM, false}, {SIGKILL, false}, {SIGINT, true}, {SIGTERM, true}};
    for (const auto& c : cases) {
        if (c.named && !namespaces) {
            std::cout << "no mount namespaces here: named temporary files not tried\n";
            continue;
        }
        { std::ofstream(path, std::ios::binary) << "old content"; }
        std::vector<std::string> arguments = render;
        fs::path program = arguments.front();
        arguments.erase(arguments.begin());
        if (c.named) {
            program = "/usr/bin/unshare";
            // unshare executes sh, and sh executes the renderer as "$0", all in one process, so
            // the pid that RunProgram hands over is the renderer's and the signal reaches it
            // directly.
            arguments.insert(
                arguments.begin(),
                {"-rm", "sh", "-c", hideProc + " && exec \"$0\" \"$@\"", render.front()});
        }
        // With /proc hidden the temporary file has a name, so the folder is searched for its
        // prefix; otherwise the process's open descriptors are. Seeing the file first ensures that
        // the signal arrives in the middle of the writing.
        const auto writing = [&](pid_t pid) {
            if (!c.named) {
                return HasFileOpenIn(pid, out);
            }
            for (const auto& entry : fs::directory_iterator(out)) {
                if (entry.path().filename().string().starts_with(".kelvaro-")) {
                    return true;
                }
            }
            return false;
        };
        bool seen = false;
        const Outcome run =
            render_testing::RunProgram(program, folder_, arguments, {}, [&](pid_t pid) {
                // After ten seconds the signal is sent even if nothing was seen, so the wait in
                // RunProgram ends and the failure is reported through seen.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!(seen = writing(pid)) && std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                ::kill(pid, c.signal);
            });
        const std::string name = strsignal(c.signal) + std::string(c.named ? ", named" : "");
        EXPECT_TRUE(seen) << name << ": the render was not seen writing";
        // -1 means that the process died of a signal. A renderer that caught it, tidied up and
        // left by a normal exit would fail here.
        EXPECT_EQ(run.status, -1) << name << ": " << run.err;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out)) {
            names.push_back(entry.path().filename().string());
        }
        // The whole listing is compared, so a leftover of any name fails, not just one with the
        // known prefix.
        EXPECT_EQ(names, std::vector<std::string>{"out.pcm"}) << name;
        EXPECT_EQ(ReadFile(path), "old content") << name;
    }
}

// A usage error names the problem in one line and points to --help, with exit 2 and nothing
// written.
TEST_F(Render, UsageErrorsNameTheProblem) {
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{"--wave", "saw", "-o", "-"}, "--wave must be sine, square or triangle, not 'saw'"},
        {{"--mode=chirp", "-o", "-"}, "--mode must be tone, sweep or noise, not 'chirp'"},
        {{"--rate", "7999", "-o", "-"}, "--rate must be 8000 to 384000 Hz, not '7999'"},
        {{"--rate=384001", "-o", "-"}, "--rate must be 8000 to 384000 Hz, not '384001'"},
        {{"--rate", "48k", "-o", "-"}, "--rate must be 8000 to 384000 Hz, not '48k'"},
        {{"--bits", "8", "-o", "-"}, "--bits must be 16, 24 or 32, not '8'"},
        {{"--encoding", "float", "--bits", "24", "-o", "-"},
         "--encoding float needs --bits 32, not --bits 24"},
        {{"--channel", "left", "--channels", "1", "-o", "-"},
         "--channel left needs --channels 2, not --channels 1"},
        {{"--mode", "tone", "--sweep", "log", "-o", "-"},
         "--sweep needs --mode sweep, not --mode tone"},
        {{"--noise", "pink", "--mode", "sweep", "-o", "-"},
         "--noise needs --mode noise, not --mode sweep"},
        {{"--noise", "pink", "--sweep", "log", "-o", "-"},
         "--sweep and --noise exclude each other"},
        {{"--seed", "-1", "-o", "-"},
         "--seed must be a whole number from 0 to 18446744073709551615, not '-1'"},
        {{"--fade", "-5", "-o", "-"},
         "--fade must be a number of milliseconds, 0 or more, not '-5'"},
        {{"--fade", "10ms", "-o", "-"},
         "--fade must be a number of milliseconds, 0 or more, not '10ms'"},
        {{"--bogus", "1", "-o", "-"}, "unknown option --bogus"},
        {{"-x", "-o", "-"}, "unknown option -x"},
        {{"--wa", "-o", "-"}, "option --wa is ambiguous"},
        {{"-o", "-", "--", "x.pcm"}, "unexpected argument x.pcm"},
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
        {{"--device", "1", "-o", "-"}, "--device needs --play"},
    };
    for (const auto& c : cases) {
        const Outcome run = Start(c.arguments);
        EXPECT_EQ(run.status, 2) << c.problem;
        EXPECT_EQ(run.err, "kelvaro-render: " + c.problem +
                               "\nTry 'kelvaro-render --help' for more information.\n");
        EXPECT_TRUE(run.out.empty());
    }
}

// Values go with their options as getopt reads them.
TEST_F(Render, OptionsFollowGetoptsRules) {
    const std::string block = Synthesized({.Frequency = "440"});
    const std::string wav = (folder_ / "a.wav").string();
    const std::vector<std::string> forms[] = {
        {"-o" + wav},      {"-o", wav},    {"--output=" + wav},
        {"--output", wav}, {"--out", wav}, {"-o", wav, "--"},
    };
    for (const auto& form : forms) {
        std::vector<std::string> arguments = {"--fr", "440", "--block"};
        arguments.insert(arguments.end(), form.begin(), form.end());
        const Outcome run = Start(arguments);
        EXPECT_EQ(run.status, 0) << form[0] << ": " << run.err;
        EXPECT_EQ(ReadFile(wav), WavHeaderOf(block.size()) + block) << form[0];
        fs::remove(wav);
    }
    // A value that begins with a dash is the option's value, not an option.
    const Outcome level = Start({"--level", "-6", "--block", "-o", "-"});
    EXPECT_EQ(level.status, 0) << level.err;
    EXPECT_EQ(level.out, Synthesized({.Level = "-6"}));
}

TEST_F(Render, HelpAndVersion) {
    for (const char* option : {"--help", "-h"}) {
        const Outcome help = Start({option});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, render::kUsage);
    }
    const Outcome version = Start({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kelvaro-render " KELVARO_VERSION "\n");
    EXPECT_TRUE(version.err.empty());
}

// Standard output that takes nothing fails every command with the reason: into /dev/full, and
// into a pipe that nobody reads any more (where SIGPIPE does not end the program first).
TEST_F(Render, WriteErrorsOnStandardOutputFailEveryCommand) {
    const std::vector<std::string> commands[] = {
        {"--help"}, {"-h"}, {"--version"}, {"--list-devices"}, {"-o", "-"}};
    for (const auto& command : commands) {
        std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" >/dev/full",
                                              render_testing::BuiltRender().string()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const Outcome run =
            render_testing::RunProgram("/bin/sh", folder_, arguments, {"KELVARO_AUDIO=null"});
        EXPECT_EQ(run.status, 1) << command[0];
        EXPECT_EQ(run.err,
                  "kelvaro-render: Cannot write to standard output: No space left on device\n")
            << command[0];
    }
    const Outcome pipe =
        render_testing::RunProgram("/bin/bash", folder_,
                                   {"-c",
                                    "trap '' PIPE; \"$0\" --mode sweep --duration 20 -o - | true; "
                                    "echo \"status ${PIPESTATUS[0]}\" >&2",
                                    render_testing::BuiltRender().string()});
    EXPECT_EQ(pipe.err, "kelvaro-render: Cannot write to standard output: Broken pipe\nstatus 1\n");
}

// A disk that fills up, in a small file system in memory of a mount namespace of its own, with
// room for the old file but not the new one: the message says so, the old file stays as it was
// and nothing else is left on it; for the window's signal and for one computed piece by piece.
TEST_F(Render, AFullDiskSaysSoAndKeepsTheOldFile) {
    const fs::path disk = folder_ / "disk";
    fs::create_directory(disk);
    if (render_testing::RunProgram("/usr/bin/unshare", folder_, {"-rm", "true"}).status != 0) {
        GTEST_SKIP() << "no mount namespace of its own here (a chroot, or namespaces forbidden)";
    }
    for (const char* signal : {"--mode=sweep", "--mode=noise --rate=48000 --bits=24"}) {
        const Outcome run = render_testing::RunProgram(
            "/usr/bin/unshare", folder_,
            {"-rm", "sh", "-c",
             "mount -t tmpfs -o size=64k none \"$1\" || exit 99; printf old >\"$1/x.wav\"; "
             "\"$0\" $2 --duration 10 -o \"$1/x.wav\"; status=$?; ls -A \"$1\"; "
             "cat \"$1/x.wav\"; exit $status",
             render_testing::BuiltRender().string(), disk.string(), signal});
        if (run.status == 99) {
            GTEST_SKIP() << "no mount namespaces here: " << run.err;
        }
        EXPECT_EQ(run.status, 1) << signal;
        EXPECT_EQ(run.err, "kelvaro-render: Cannot write file " + disk.string() +
                               "/x.wav: No space left on device\n")
            << signal;
        EXPECT_EQ(run.out, "x.wav\nold") << signal;
    }
}

// Memory that runs out is a failure of the run (exit 1), not of the settings (exit 2).
TEST_F(Render, OutOfMemoryExitsWithOne) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the memory limit leaves";
#endif
    const Outcome run = render_testing::RunProgram(
        "/bin/sh", folder_,
        {"-c", "ulimit -v 1000000 && exec \"$0\" --mode sweep --duration 40000 -o -",
         render_testing::BuiltRender().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kelvaro-render: Out of memory while expanding memory stream\n");
    EXPECT_EQ(run.out, "");
}

// Texts that the window reads leniently keep its reading, said on standard error when they are
// not read whole; so are frequencies above half the sample rate. Texts read whole say nothing.
TEST_F(Render, TextsNotReadWholeAndFrequenciesAboveHalfTheRateAreSaid) {
    const struct {
        std::vector<std::string> arguments;
        ToneSettings settings;
        std::string warning;
    } cases[] = {
        {{"--level", "abc"}, {.Level = "abc"}, "--level 'abc' is read as 0 dB"},
        {{"--level", "minus6"}, {.Level = "minus6"}, "--level 'minus6' is read as 0 dB"},
        {{"--level=-inf"}, {.Level = "-inf"}, "--level '-inf' is read as 0 dB"},
        {{"--level", "nan"}, {.Level = "nan"}, "--level 'nan' is read as 0 dB"},
        {{"--level", ""}, {.Level = ""}, "--level '' is read as 0 dB"},
        {{"--level", "-6dB"}, {.Level = "-6dB"}, "--level '-6dB' is read as -6 dB"},
        {{"--level", "-1.5e1x"}, {.Level = "-1.5e1x"}, "--level '-1.5e1x' is read as -15 dB"},
        {{"--level", " -6"}, {.Level = " -6"}, ""},
        {{"--level", "-2.5e-1"}, {.Level = "-2.5e-1"}, ""},
        {{"--freq", "22050"}, {.Frequency = "22050"}, ""},
        {{"--freq", "22051"},
         {.Frequency = "22051"},
         "--freq 22051 Hz is above half the sample rate (22050 Hz) and sounds as a lower "
         "frequency"},
        {{"--freq", "-30000"},
         {.Frequency = "-30000"},
         "--freq -30000 Hz is above half the sample rate (22050 Hz) and sounds as a lower "
         "frequency"},
        {{"--mode", "sweep", "--final", "100000", "--duration", "1", "--freq", "90000"},
         {.ConstantMode = false, .FinalFrequency = "100000", .Duration = "1"},
         "--final 100000 Hz is above half the sample rate (22050 Hz) and sounds as a lower "
         "frequency"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--block", "-o", "-"});
        const Outcome run = Start(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.warning.empty() ? "" : "kelvaro-render: " + c.warning + "\n");
        EXPECT_TRUE(run.out == Synthesized(c.settings)) << c.warning;
    }
}

// The samples whose value lies beyond full scale, counted from a model of the sine apart from
// the synthesis's.
std::uint64_t ClippedSineSamples(double level, double frequency, int seconds) {
    const double amplitude = 32767 * std::pow(10.0, level / 20);
    std::uint64_t clipped = 0;
    for (int m = 1; m <= 44100; ++m) {
        const double v = amplitude * std::sin(2 * M_PI * frequency * m / 44100);
        clipped += std::fabs(v) >= 32767.5 ? 1u : 0u;
    }
    return clipped * static_cast<std::uint64_t>(seconds);
}

// Clipping is said with the number of samples it cut, in all that is written; a sample of
// exactly full scale is no clipped one.
TEST_F(Render, ClippingIsSaidWithItsCount) {
    const struct {
        std::vector<std::string> arguments;
        std::uint64_t clipped;
    } cases[] = {
        {{"--level", "6", "--duration", "2"}, ClippedSineSamples(6, 1000, 2)},
        {{"--level", "0.01", "--freq", "441", "--block"}, ClippedSineSamples(0.01, 441, 1)},
        {{"--level", "0", "--freq", "441"}, 0},
        {{"--level", "20", "--duration", "0"}, 0},
        {{"--level", "1", "--wave", "square", "--block"}, 44100},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", "/dev/null"});
        const Outcome run = Start(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.clipped == 0 ? ""
                                          : "kelvaro-render: clipped " + std::to_string(c.clipped) +
                                                " samples\n")
            << arguments[1];
    }
    // At 0 dB a 441 Hz sine reaches full scale exactly, at its 25th sample.
    EXPECT_EQ(Synthesized({.Frequency = "441"}).substr(48, 2), "\xFF\x7F");
}

// Each option's name and its value's syntax ("" for none), from one of the three places that
// show them.
using Syntaxes = std::map<std::string, std::string>;

// Adds the options of a text like "-o, --output FILE|-".
void AddSyntax(Syntaxes& syntaxes, const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> names;
    std::string word;
    while (words >> word && word.starts_with('-')) {
        names.push_back(word.ends_with(',') ? word.substr(0, word.size() - 1) : word);
        word.clear();
    }
    for (const std::string& name : names) {
        syntaxes[name] = word;
    }
}

// The option lines of --help: two blanks, the names and the value, two blanks, the description.
Syntaxes HelpSyntaxes() {
    Syntaxes syntaxes;
    std::istringstream usage(render::kUsage);
    for (std::string line; std::getline(usage, line);) {
        if (!line.starts_with("  -")) {
            continue;
        }
        AddSyntax(syntaxes, line.substr(2, line.find("  ", 2) - 2));
    }
    return syntaxes;
}

// The tag lines of the manual page's OPTIONS, roff's fonts and quotes taken out.
Syntaxes ManualSyntaxes() {
    Syntaxes syntaxes;
    std::istringstream page(ReadFile(KELVARO_MANUAL_PAGE));
    bool options = false;
    bool tag = false;
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH")) {
            options = line == ".SH OPTIONS";
        }
        if (!options || !std::exchange(tag, line == ".TP")) {
            continue;
        }
        std::string text;
        for (std::size_t i = line.find(' '); i < line.size(); ++i) {
            if (line.compare(i, 2, "\\f") == 0) {
                i += 2;
            } else if (line.compare(i, 2, "\\-") == 0) {
                text += '-';
                ++i;
            } else if (line[i] != '"') {
                text += line[i];
            }
        }
        AddSyntax(syntaxes, text);
    }
    return syntaxes;
}

// --help, the manual page and the parser show the same options with the same values, and the
// parser takes every word of a choice and refuses any other.
TEST_F(Render, HelpManualPageAndParserAgree) {
    Syntaxes parser;
    for (const render::OptionSyntax& option : render::OptionTable()) {
        parser[std::string(option.name)] = std::string(option.value);
    }
    EXPECT_EQ(HelpSyntaxes(), parser);
    EXPECT_EQ(ManualSyntaxes(), parser);

    for (const auto& [name, value] : parser) {
        if (value.empty() || std::isupper(static_cast<unsigned char>(value[0]))) {
            continue;
        }
        std::istringstream choices(value);
        for (std::string choice; std::getline(choices, choice, '|');) {
            const Outcome run = Start({name, choice, "--block", "-o", "/dev/null"});
            EXPECT_EQ(run.status, 0) << name << " " << choice << ": " << run.err;
        }
        const Outcome wrong = Start({name, "bogus", "-o", "/dev/null"});
        EXPECT_EQ(wrong.status, 2) << name;
    }
}

// What the bash completion offers for the words of a command line, the last one being
// completed.
std::string Completed(const fs::path& folder, const std::vector<std::string>& words) {
    // Each word goes between single quotes, so the shell takes it literally; a word or script path
    // with a single quote in it would break the script.
    std::string script = std::string("source '") + KELVARO_COMPLETION_SCRIPT + "'; COMP_WORDS=(";
    for (const std::string& word : words) {
        script += "'" + word + "' ";
    }
    // The variables are set as bash sets them on a Tab press, with COMP_CWORD the index of the
    // last word: 1 for "kelvaro-render" and "--wa". The offers are sorted so that their order in
    // the script does not matter. With no offers printf still prints one newline.
    script += "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kelvaro_render; "
              "printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
    return render_testing::RunProgram("/bin/bash", folder, {"-c", script}).out;
}

// The completion offers every option of the help and nothing else, the words of --mode and
// --wave, also after an '=', and file names after -o, each a word of its own.
TEST_F(Render, BashCompletesTheOptionsOfTheHelp) {
    // The words that begin with a dash before the description of each option's line.
    std::vector<std::string> helpOptions;
    std::istringstream usage(render::kUsage);
    for (std::string line; std::getline(usage, line);) {
        if (!line.starts_with("  -")) {
            continue;
        }
        std::istringstream names(line.substr(0, line.find("   ")));
        for (std::string word; names >> word;) {
            if (word.ends_with(',')) {
                word.pop_back();
            }
            if (word.size() > 1 && word[0] == '-' && word.find('|') == std::string::npos) {
                helpOptions.push_back(word);
            }
        }
    }
    std::sort(helpOptions.begin(), helpOptions.end());
    std::string expected;
    for (const std::string& name : helpOptions) {
        expected += name + "\n";
    }
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "-"}), expected);

    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--wa"}), "--wav\n--wave\n");
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--wave", "s"}), "sine\nsquare\n");
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--mode", "=", ""}), "noise\nsweep\ntone\n");
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--mode", "="}), "noise\nsweep\ntone\n");
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--channel", "l"}), "left\n");
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--bits", ""}), "16\n24\n32\n");
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--level", ""}), "\n");
    { std::ofstream(folder_ / "take.pcm") << ""; }
    { std::ofstream(folder_ / "sp ace.wav") << ""; }
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "-o", (folder_ / "ta").string()}),
              (folder_ / "take.pcm").string() + "\n");
    // A name with a blank is one reply, also written after -o in the same word.
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "-o", (folder_ / "sp").string()}),
              (folder_ / "sp ace.wav").string() + "\n");
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "-o" + (folder_ / "sp").string()}),
              "-o" + (folder_ / "sp ace.wav").string() + "\n");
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
    EXPECT_EQ(ReadFile(Output()), Repeated(Synthesized({}), 3));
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
