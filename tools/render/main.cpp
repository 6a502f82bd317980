// kelvaro-render: renders the signal the window would produce from the same control texts,
// without a window, as raw PCM or WAV, and plays it on a sound device.

#include "Options.h"
#include "Play.h"
#include "Wav.h"
#include "signal/Errors.h"
#include "signal/PcmFile.h"
#include "signal/Synthesis.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

void WriteToStandardOutput(std::initializer_list<std::span<const std::uint8_t>> parts) {
    for (const auto& part : parts) {
        if (!part.empty() && std::fwrite(part.data(), 1, part.size(), stdout) != part.size()) {
            throw kelvaro::StreamWriteError();
        }
    }
    if (std::fflush(stdout) != 0) {
        throw kelvaro::StreamWriteError();
    }
}

void Write(const kelvaro::SignalStream& stream, const kelvaro::render::Options& options) {
    const std::array<std::uint8_t, 44> header = kelvaro::render::WavHeader(stream.Size());
    const std::span<const std::uint8_t> prefix =
        options.wav ? std::span<const std::uint8_t>(header) : std::span<const std::uint8_t>();
    if (options.output == "-") {
        WriteToStandardOutput({prefix, stream.Bytes()});
    } else {
        kelvaro::ReplaceFile(options.output, {prefix, stream.Bytes()});
    }
}

int Render(const kelvaro::render::Options& options) {
    if (options.listDevices) {
        kelvaro::render::ListDevices(std::cout);
        if (!options.play && options.output.empty()) {
            return 0;
        }
    }
    kelvaro::SignalStream stream;
    kelvaro::SynthesizeTone(kelvaro::ReadToneRequest(options.settings), stream);
    if (!options.output.empty()) {
        Write(stream, options);
    }
    if (options.play) {
        kelvaro::render::Play(stream, options);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const auto options = kelvaro::render::ParseOptions(argc, argv);
        if (options.help) {
            std::cout << kelvaro::render::kUsage;
            return 0;
        }
        if (options.play || options.listDevices) {
            // The sound devices of Qt Multimedia need the application object.
            QCoreApplication application(argc, argv);
            return Render(options);
        }
        return Render(options);
    } catch (const kelvaro::SoundDeviceError& error) {
        std::cerr << error.what() << "\n";
        return 3;
    } catch (const kelvaro::render::UsageError& error) {
        std::cerr << "kelvaro-render: " << error.what() << "\n" << kelvaro::render::kUsage;
        return 2;
    } catch (const kelvaro::FileError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    } catch (const kelvaro::Error& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
}
