#include "Run.h"

#include "Wav.h"
#include "signal/Errors.h"
#include "signal/PcmFile.h"
#include "signal/Synthesis.h"

#include <cstdio>
#include <iostream>
#include <optional>

namespace kelvaro::render {

namespace {

void WriteToStandardOutput(std::initializer_list<std::span<const std::uint8_t>> parts) {
    for (const auto& part : parts) {
        if (!part.empty() && std::fwrite(part.data(), 1, part.size(), stdout) != part.size()) {
            throw StreamWriteError();
        }
    }
    if (std::fflush(stdout) != 0) {
        throw StreamWriteError();
    }
}

// Synthesizes the signal into `stream` and writes it where the options say. A file is written
// beside the synthesis, each piece as soon as it is computed, and put in place at the end.
void SynthesizeAndWrite(const ToneRequest& request, SignalStream& stream, const Options& options) {
    const std::size_t prefixSize = options.wav ? kWavHeaderSize : 0;
    std::optional<PcmFileWriter> file;
    SamplesReady ready;
    if (!options.output.empty() && options.output != "-") {
        file.emplace(options.output);
        ready = [&](std::size_t first, std::span<const std::uint8_t> bytes) {
            file->WriteAt(prefixSize + 2 * first, bytes);
        };
    }
    SynthesizeTone(request, stream, ready);
    const std::array<std::uint8_t, kWavHeaderSize> header = WavHeader(stream.Size());
    const std::span<const std::uint8_t> prefix = std::span(header).first(prefixSize);
    if (file) {
        file->WriteAt(0, prefix);
        file->Commit();
    } else if (options.output == "-") {
        WriteToStandardOutput({prefix, stream.Bytes()});
    }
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
        std::cerr << "kelvaro-render: " << error.what() << "\n" << kUsage;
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
