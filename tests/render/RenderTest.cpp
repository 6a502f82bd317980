// The renderer as a user runs it: the built program, its files, its messages and exit codes.

#include "Options.h"
#include "RenderProcess.h"
#include "Wav.h"
#include "signal/Synthesis.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

using render::kWavHeaderSize;
using render_testing::Outcome;
using render_testing::ReadFile;
using render_testing::Synthesized;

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
    const std::string pcm = ReadFile(Output());
    // One second of sound: 44100 samples of 2 bytes make 88200.
    ASSERT_EQ(pcm.size(), 88200u);
    // A fixed literal, because the comparison below would still hold if the synthesis changed in
    // the program and in this test alike.
    EXPECT_EQ(pcm.substr(0, 4), "\x2D\x12\xFB\x23");
    EXPECT_EQ(pcm, Synthesized(ToneSettings{}));
}

TEST_F(Render, TextsAreReadAsTheWindowReadsThem) {
    // The two option forms, "--name value" and "--name=value", are mixed on purpose with texts
    // that carry blanks, units or a "$". The sweep with "12ab" as its frequency succeeds because a
    // sweep does not use that text; the same text for a tone is an error, as
    // ErrorsGiveTheMessageAndWriteNothing checks.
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
    // The default sweep lasts three seconds, 3 * 88200 = 264600 bytes, after a header of 44.
    ASSERT_EQ(file.size(), 44u + 264600u);
    const std::string header = file.substr(0, 44);
    // Spelled out byte by byte rather than taken from the renderer's own WavHeader, so it checks
    // that function too. The pieces with zero bytes are given with their lengths, since a string
    // made from a plain literal would end at the first zero. The RIFF size counts the 36 header
    // bytes after it and the data, 264636; the data size is 264600.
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
    // Status 2 stands for input that cannot be used, and the message comes without the program's
    // name in front. Blanks are judged per field: "3 " fails as a duration here, while "-6 "
    // passes as a level in the test above.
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
    // The folder of this path does not exist, so the settings are fine and only creating the file
    // fails, which gives status 1 instead of 2.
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
    // The shell takes the renderer's path as $0 and the options as $@, and exec turns the shell
    // itself into the renderer, which inherits the limit. Ignoring XFSZ is inherited as well;
    // without it the signal would kill the renderer at the limit instead of letting its write
    // fail. Ten seconds are 882000 bytes, far above 100 blocks, whether the shell counts them as
    // 512 or 1024 bytes.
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
    // The folder also holds the captured output streams, so leftovers are looked for by their
    // ending and not by comparing the whole listing.
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const std::string& name) { return name.ends_with(".tmp"); }));
}

// A device, a FIFO and standard output by its name are written into as they are, in order, as
// a Unix tool writes them.
TEST_F(Render, WritesIntoDevicesFifosAndStandardOutput) {
    const Outcome null = Start({"-o", "/dev/null"});
    EXPECT_EQ(null.status, 0) << null.err;
    // In the child, standard output is the capture file that RunProgram opened, so the bytes
    // written to this name come back in the outcome's out.
    const Outcome standardOutput = Start({"--freq=440", "-o", "/dev/stdout"});
    EXPECT_EQ(standardOutput.status, 0) << standardOutput.err;
    EXPECT_EQ(standardOutput.out, Synthesized({.Frequency = "440"}));
    // Every write to /dev/full fails as on a full disk, though opening it succeeds.
    const Outcome full = Start({"-o", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Stream write error\n");

    const std::string fifo = (folder_ / "fifo.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string received;
    // Opening a FIFO for reading blocks until a writer opens it, and the renderer's open blocks
    // until there is a reader, so the two must run at the same time.
    std::jthread reader([&] { received = ReadFile(fifo); });
    const Outcome run = Start({"--mode=sweep", "-o", fifo});
    // A render that never opened the FIFO leaves the reader waiting for a writer: one comes.
    const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // After a normal render the reader has usually finished, and a non-blocking open for writing
    // then fails for lack of a reader. If the reader is still waiting, opening and closing gives
    // it an end of file, so the join below cannot hang.
    if (release >= 0) {
        ::close(release);
    }
    // The reader thread fills received, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string sweep = Synthesized({.ConstantMode = false});
    // The name ends in .wav, so a header comes first even though the target is a FIFO.
    ASSERT_EQ(received.size(), kWavHeaderSize + sweep.size());
    EXPECT_EQ(received.substr(kWavHeaderSize), sweep);
}

// The header of a WAV file of `dataBytes`, as the renderer writes it.
std::string WavHeaderOf(std::size_t dataBytes) {
    // Uses the renderer's own function, so comparisons with it check where a header appears and
    // for what size, not its bytes; WritesAWavFileOrStandardOutput pins those.
    const auto header = render::WavHeader(dataBytes);
    return {header.begin(), header.end()};
}

TEST_F(Render, ANameEndingInWavGetsAWavFileUnlessRaw) {
    const std::string tone = Synthesized({});
    // The ending counts in upper or lower case and only as a whole, so "tone.wave" stays raw. An
    // explicit --raw or --wav overrides the name either way.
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
        arguments.insert(arguments.end(), {"-o", path});
        const Outcome run = Start(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(path), c.wav ? WavHeaderOf(tone.size()) + tone : tone) << c.name;
        // Two cases share the name tone.wav; each must start without the other's file.
        fs::remove(path);
    }
}

// With --full-duration a tone is written as it plays, its one second Duration times (the text
// read as playback reads it); a sweep once.
TEST_F(Render, FullDurationWritesAToneAsItPlays) {
    const std::string second = Synthesized({});
    const auto repeated = [&](std::size_t times) {
        std::string bytes;
        for (std::size_t i = 0; i < times; ++i) {
            bytes += second;
        }
        return bytes;
    };
    const std::string wav = (folder_ / "ten.wav").string();
    const Outcome ten = Start({"--full-duration", "--duration", "10", "-o", wav});
    EXPECT_EQ(ten.status, 0) << ten.err;
    EXPECT_EQ(ReadFile(wav), WavHeaderOf(10 * second.size()) + repeated(10));

    // A number is read from the front of the text and what follows is ignored, so "2 s" gives 2,
    // and a text without one gives 0. Zero seconds is a success with no bytes, not an error.
    const struct {
        std::string duration;
        std::size_t seconds;
    } durations[] = {{"3", 3}, {"2 s", 2}, {"0", 0}, {"none", 0}};
    for (const auto& d : durations) {
        const Outcome file = Start({"--full-duration", "--duration", d.duration, "-o", Output()});
        EXPECT_EQ(file.status, 0) << file.err;
        // Output() still holds the two seconds of the "2 s" case when "0" runs, so reading nothing
        // back shows that the earlier content is gone.
        EXPECT_EQ(ReadFile(Output()), repeated(d.seconds)) << d.duration;
        const Outcome out = Start({"--full-duration", "--duration", d.duration, "-o", "-"});
        EXPECT_EQ(out.out, repeated(d.seconds)) << d.duration;
    }

    const Outcome sweep =
        Start({"--full-duration", "--mode=sweep", "--duration", "2", "-o", Output()});
    EXPECT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_EQ(ReadFile(Output()), Synthesized({.ConstantMode = false, .Duration = "2"}));

    // Clears the sweep's file, so that the existence check in the loop sees only what the refused
    // runs leave.
    fs::remove(Output());
    // 48695 seconds are 4294899000 bytes, which a 32-bit size can hold; one second more makes
    // 4294987200, past 2^32 = 4294967296. So 48696 is the first duration refused.
    for (const std::string duration : {"-1", "48696"}) {
        const Outcome run = Start({"--full-duration", "--duration", duration, "-o", Output()});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "Duration '" + duration +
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
    // An unknown option is tried before and after a complete -o, with and without a value, since
    // each order could take another path through the parsing. "-o -" leaves the output itself in
    // order, so the message concerns the named problem alone.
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
        // Standard output is a valid target in many of these cases, so this shows that the options
        // are checked before any sound is written.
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
// --wave, also after an '=', and file names after -o.
TEST_F(Render, BashCompletesTheOptionsOfTheHelp) {
    // The words that begin with a dash before the description of each option's line.
    std::vector<std::string> helpOptions;
    std::istringstream usage(render::kUsage);
    for (std::string line; std::getline(usage, line);) {
        if (!line.starts_with("  -")) {
            continue;
        }
        // The description is set off by three spaces, so what is before them holds the names and
        // their value. From "-o, --output FILE" the loop keeps "-o" and "--output": the comma is
        // cut off and FILE has no dash.
        std::istringstream names(line.substr(0, line.find("   ")));
        for (std::string word; names >> word;) {
            if (word.ends_with(',')) {
                word.pop_back();
            }
            // Leaves out a lone "-" and alternatives joined by "|", which are values and not
            // options.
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
    // Bash splits a word at "=" before completing, so "--mode=" arrives as separate words, with or
    // without an empty one at the end.
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--mode", "=", ""}), "sweep\ntone\n");
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--mode", "="}), "sweep\ntone\n");
    // A level is free text, so nothing is offered and only the newline of printf remains.
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "--level", ""}), "\n");
    { std::ofstream(folder_ / "take.pcm") << ""; }
    EXPECT_EQ(Completed(folder_, {"kelvaro-render", "-o", (folder_ / "ta").string()}),
              (folder_ / "take.pcm").string() + "\n");
}

// A render must not load Qt or the sound program: a copy of the program in a folder without the
// sound program renders all the same, with no Qt library among the files the loader maps, and
// only asking for the devices reports the sound program missing.
TEST_F(Render, RendersWithoutTheSoundProgramThatOnlyPlayingNeeds) {
    const fs::path program = folder_ / "bin" / "kelvaro-render";
    fs::create_directory(folder_ / "bin");
    fs::copy_file(render_testing::BuiltRender(), program);

    // LD_DEBUG=files makes the dynamic loader report each library it handles on standard error, so
    // err is searched here and not expected to be empty.
    const Outcome render =
        render_testing::RunProgram(program, folder_, {"-o", Output()}, {"LD_DEBUG=files"});
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(ReadFile(Output()), Synthesized({}));
    // Proves that the loader's report is there; without it, finding no Qt library on the next line
    // would mean nothing.
    EXPECT_NE(render.err.find("file=libc.so.6"), std::string::npos) << render.err;
    EXPECT_EQ(render.err.find("libQt6"), std::string::npos) << render.err;

    const Outcome list = render_testing::RunProgram(program, folder_, {"--list-devices"});
    EXPECT_EQ(list.status, 3);
    EXPECT_TRUE(list.out.empty());
    // The sound program is looked for relative to the renderer's own place, in libexec next to
    // bin, and the message shows the resolved path, hence canonical.
    EXPECT_EQ(list.err,
              "kelvaro-render: cannot start the sound program: " +
                  (fs::canonical(folder_) / "libexec/kelvaro/kelvaro-render-audio").string() +
                  ": No such file or directory\n");
}

} // namespace
} // namespace kelvaro
