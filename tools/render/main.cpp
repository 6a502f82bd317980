// kelvaro-render: renders the signal the window would produce from the same control texts,
// without a window, as raw PCM or WAV.

#include "Options.h"
#include "Wav.h"
#include "signal/Errors.h"
#include "signal/PcmFile.h"
#include "signal/Synthesis.h"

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

int Render(const kelvaro::render::Options& options) {
    kelvaro::SignalStream stream;
    kelvaro::SynthesizeTone(kelvaro::ReadToneRequest(options.settings), stream);
    const std::array<std::uint8_t, 44> header = kelvaro::render::WavHeader(stream.Size());
    const std::span<const std::uint8_t> prefix =
        options.wav ? std::span<const std::uint8_t>(header) : std::span<const std::uint8_t>();
    if (options.output == "-") {
        WriteToStandardOutput({prefix, stream.Bytes()});
    } else {
        kelvaro::ReplaceFile(options.output, {prefix, stream.Bytes()});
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
        return Render(options);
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
