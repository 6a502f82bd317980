#include "Run.h"

#include "Wav.h"
#include "audio/SoundDeviceError.h"
#include "base/AtomicFile.h"
#include "base/FileErrors.h"
#include "base/FileWriter.h"
#include "signal/Synthesis.h"
#include "signal/numeric/Conversions.h"
#include "signal/numeric/ValueErrors.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace kelvaro::render {

namespace {

// The longest tone file of --full-duration: as many seconds as a WAV header can count.
constexpr std::uint32_t kLongestToneFileSeconds = 48695;

// How many times the signal goes into the output: with --full-duration a tone's one second
// Duration times, as playback repeats it; else once.
std::uint32_t Repetitions(const Options& options) {
    if (!options.fullDuration || !options.settings.ConstantMode) {
        return 1;
    }
    // Read as playback reads its loop count, a negative duration unsigned.
    const auto seconds = static_cast<std::uint32_t>(LenientInteger(options.settings.Duration));
    if (seconds > kLongestToneFileSeconds) {
        throw RangeError("Duration '" + options.settings.Duration +
                         "' is out of range: a tone file lasts at most 48695 seconds");
    }
    return seconds;
}

// Ends the program on SIGINT or SIGTERM as the signal would, without the temporary file of a
// write that it cuts short.
void RemoveTemporaryFilesAndEnd(int signal) {
    RemoveTemporaryFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// An output that takes its bytes in order, as a Unix tool writes: standard output, or a target
// that is written into as it is (a device, a FIFO, /dev/stdout).
class InOrderOutput {
public:
    explicit InOrderOutput(const std::string& path)
        : fd_(path == "-" ? STDOUT_FILENO : ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)),
          owned_(path != "-") {
        if (fd_ < 0) {
            throw FileCreateError(path);
        }
        // What the program printed before goes first.
        std::cout.flush();
    }
    ~InOrderOutput() {
        if (owned_) {
            ::close(fd_);
        }
    }
    InOrderOutput(const InOrderOutput&) = delete;
    InOrderOutput& operator=(const InOrderOutput&) = delete;

    void Write(std::span<const std::uint8_t> bytes) const {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throw StreamWriteError();
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
    }

private:
    int fd_;
    bool owned_;
};

// Synthesizes the signal into `stream` and writes it where the options say: the header, then
// the signal as many times as Repetitions says. A file to replace is written beside the
// synthesis, each piece as soon as it is computed, and put in place at the end; any other
// output is opened first and written in order once the signal is complete.
void SynthesizeAndWrite(const ToneRequest& request, SignalStream& stream, const Options& options) {
    const std::uint32_t repetitions = Repetitions(options);
    const std::size_t prefixSize = options.wav ? kWavHeaderSize : 0;
    // The WAV header of the complete output, or nothing for raw PCM.
    std::array<std::uint8_t, kWavHeaderSize> header{};
    const auto prefix = [&] {
        header = WavHeader(std::uint64_t{repetitions} * stream.Size());
        return std::span<const std::uint8_t>(header).first(prefixSize);
    };
    if (options.output.empty()) {
        SynthesizeTone(request, stream);
        return;
    }
    if (options.output == "-" || !NamesReplaceableFile(options.output)) {
        const InOrderOutput output(options.output);
        SynthesizeTone(request, stream);
        output.Write(prefix());
        for (std::uint32_t i = 0; i < repetitions; ++i) {
            output.Write(stream.Bytes());
        }
        return;
    }
    std::signal(SIGINT, RemoveTemporaryFilesAndEnd);
    std::signal(SIGTERM, RemoveTemporaryFilesAndEnd);
    FileWriter file(options.output);
    const auto samples = static_cast<std::uint64_t>(std::max(request.SampleCount, 0));
    file.Reserve(prefixSize + std::uint64_t{repetitions} * 2 * samples);
    SamplesReady ready;
    if (repetitions > 0) {
        ready = [&](std::size_t first, std::span<const std::uint8_t> bytes) {
            file.WriteAt(prefixSize + 2 * first, bytes);
        };
    }
    SynthesizeTone(request, stream, ready);
    for (std::uint32_t i = 1; i < repetitions; ++i) {
        file.WriteAt(prefixSize + std::uint64_t{i} * stream.Size(), stream.Bytes());
    }
    file.WriteAt(0, prefix());
    file.Commit();
}

// `sound` is null unless the options play or list the devices.
int Render(const Options& options, Sound* sound) {
    if (options.listDevices) {
        sound->ListDevices(std::cout);
        if (!options.play && options.output.empty()) {
            return 0;
        }
    }
    SignalStream stream;
    SynthesizeAndWrite(ReadToneRequest(options.settings), stream, options);
    if (options.play) {
        sound->Play(stream, options);
    }
    return 0;
}

} // namespace

int Run(int argc, char** argv, const OpenSound& openSound) {
    try {
        const auto options = ParseOptions(argc, argv);
        if (options.help) {
            std::cout << kUsage;
            return 0;
        }
        if (options.version) {
            std::cout << kVersion;
            return 0;
        }
        if (options.play || options.listDevices) {
            const auto sound = openSound(argc, argv);
            return Render(options, sound.get());
        }
        return Render(options, nullptr);
    } catch (const SoundDeviceError& error) {
        std::cerr << error.what() << "\n";
        return 3;
    } catch (const SoundProgramError& error) {
        std::cerr << "kelvaro-render: cannot start the sound program: " << error.what() << "\n";
        return 3;
    } catch (const UsageError& error) {
        std::cerr << "kelvaro-render: " << error.what() << "\n" << kUsageHint;
        return 2;
    } catch (const FileError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    } catch (const Error& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
}

} // namespace kelvaro::render
