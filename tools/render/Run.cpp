// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"

#include "Clipping.h"
#include "Output.h"
#include "Warnings.h"
#include "audio/SoundDeviceError.h"
#include "base/AtomicFile.h"
#include "signal/Synthesis.h"
#include "signal/fast/FastSynthesis.h"
#include "signal/fill/WorkerThreads.h"
#include "signal/ideal/Chunks.h"
#include "signal/ideal/Measurement.h"
#include "signal/numeric/Conversions.h"
#include "signal/numeric/ValueErrors.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <new>
#include <sstream>

namespace kelvaro::render {

namespace {

constexpr const char* kProgram = "kelvaro-render: ";

// The WAV header of 16-bit mono PCM.
constexpr std::size_t kWindowWavHeaderSize = 44;

// The longest tone file: as many seconds as a WAV header can count.
constexpr std::uint32_t kLongestToneFileSeconds = 48695;

// How many times the signal goes into the output: a tone's one second Duration times, as
// playback repeats it, unless the block alone is asked for; a sweep once.
std::uint32_t Repetitions(const Options& options) {
    const ToneSettings& settings = options.signal.texts;
    if (options.signal.block || !settings.ConstantMode) {
        return 1;
    }
    // Read as playback reads its loop count, a negative duration unsigned.
    const auto seconds = static_cast<std::uint32_t>(LenientInteger(settings.Duration));
    if (seconds > kLongestToneFileSeconds) {
        throw RangeError("Duration '" + settings.Duration +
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

// Samples per piece of a signal written as it is computed, 64 KiB.
constexpr std::size_t kPieceSamples = 32768;

// Synthesizes the request straight into the file, after `prefixSize` bytes, each piece in a
// buffer of the thread that computed it, so that no room is taken for the whole signal; returns
// how many samples were clipped.
std::uint64_t SynthesizeIntoFile(const ToneRequest& request, const ReplacedFile& file,
                                 std::size_t prefixSize) {
    if (!WaveformOf(request.WaveIndex) || request.SampleCount <= 0) {
        return 0;
    }
    const auto count = static_cast<std::size_t>(request.SampleCount);
    const SampleGenerator generator(request);
    std::atomic<std::uint64_t> clipped = 0;
    ideal::ForEachChunk(
        (count + kPieceSamples - 1) / kPieceSamples, WorkerThreads(), [&](std::size_t piece) {
            thread_local std::vector<std::int16_t> buffer(kPieceSamples);
            const std::size_t first = piece * kPieceSamples;
            const std::span<std::int16_t> out(buffer.data(),
                                              std::min(kPieceSamples, count - first));
            std::size_t written = 0;
            generator.Generate(static_cast<std::int32_t>(first + 1), out, written);
            const std::span<const std::uint8_t> bytes(
                reinterpret_cast<const std::uint8_t*>(out.data()), out.size_bytes());
            file.WriteAt(prefixSize + 2 * first, bytes);
            clipped += ClippedSamples(request, bytes, first);
        });
    return clipped;
}

// Synthesizes the signal and writes it where the options say: the header, then the signal
// `repetitions` times; returns how many of the samples written or played were clipped. A file
// to replace is written beside the synthesis, each piece as soon as it is computed, and put in
// place at the end; only a signal that is played or repeated keeps the whole of it, in
// `stream`. Any other output is opened first and written in order once the signal is complete.
std::uint64_t SynthesizeAndWrite(const ToneRequest& request, SignalStream& stream,
                                 const Options& options, std::uint32_t repetitions) {
    const std::size_t prefixSize = options.wav ? kWindowWavHeaderSize : 0;
    const auto samples = static_cast<std::uint64_t>(std::max(request.SampleCount, 0));
    // The bytes that the synthesis gives: none for a wave index that names no waveform.
    const std::uint64_t signalBytes = WaveformOf(request.WaveIndex) ? 2 * samples : 0;
    // The WAV header of the complete output, or nothing for raw PCM.
    std::vector<std::uint8_t> header;
    const auto prefix = [&] {
        if (options.wav) {
            header = ideal::WavHeader({}, std::uint64_t{repetitions} * signalBytes);
        }
        return std::span<const std::uint8_t>(header);
    };
    const auto clippedInStream = [&] {
        return ClippedSamples(request, stream.Bytes()) * repetitions;
    };
    if (options.output.empty()) {
        SynthesizeTone(request, stream);
        return clippedInStream();
    }
    if (WritesInOrder(options.output)) {
        const InOrderOutput output(options.output);
        SynthesizeTone(request, stream);
        output.Write(prefix());
        for (std::uint32_t i = 0; i < repetitions; ++i) {
            output.Write(stream.Bytes());
        }
        return clippedInStream();
    }
    std::signal(SIGINT, RemoveTemporaryFilesAndEnd);
    std::signal(SIGTERM, RemoveTemporaryFilesAndEnd);
    ReplacedFile file(options.output);
    file.Reserve(prefixSize + std::uint64_t{repetitions} * 2 * samples);
    std::uint64_t clipped = 0;
    if (repetitions == 1 && !options.play) {
        clipped = SynthesizeIntoFile(request, file, prefixSize);
    } else {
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
        clipped = clippedInStream();
    }
    file.WriteAt(0, prefix());
    file.Commit();
    return clipped;
}

void Warn(const std::string& warning) {
    std::cerr << kProgram << warning << "\n";
}

// The window's own signal (a tone or a linear sweep, 16-bit mono at 44100 Hz, no fade), as the
// window computes, plays and exports it.
bool IsWindowSignal(const ideal::MeasurementSettings& signal) {
    const ideal::PcmLayout& layout = signal.layout;
    return !signal.noise && signal.sweep == ideal::SweepShape::Linear &&
           signal.fadeMilliseconds == 0 && layout.rate == 44100 && layout.bits == 16 &&
           layout.encoding == ideal::Encoding::Signed && layout.channels == 1;
}

void WarnAboutClipping(std::uint64_t clipped) {
    if (clipped > 0) {
        Warn("clipped " + std::to_string(clipped) + " samples");
    }
}

void RenderWindowSignal(const Options& options, Sound* sound) {
    const ToneSettings& settings = options.signal.texts;
    const ToneRequest request = ReadToneRequest(settings);
    const bool readsDuration = settings.ConstantMode &&
                               ((!options.output.empty() && !options.signal.block) || options.play);
    for (const std::string& warning :
         ToneWarnings(settings, request, options.signal.layout.rate, readsDuration)) {
        Warn(warning);
    }
    // A file holds the tone as many times as it plays, unless it holds the block alone; what is
    // only played is counted once.
    const std::uint32_t repetitions = options.output.empty() ? 1 : Repetitions(options);
    SignalStream stream;
    WarnAboutClipping(SynthesizeAndWrite(request, stream, options, repetitions));
    if (options.play) {
        sound->Play(stream.Bytes(), options, settings.ConstantMode);
    }
}

// The signal of any other layout, rate or shape: a WAV file's header, the samples, and the pad
// byte that a data chunk of odd size ends with. A file to replace takes each piece as soon as it
// is computed, the whole signal kept only when it is also played; any other output is opened
// first and written in order once the signal is complete.
void RenderMeasurement(const Options& options, Sound* sound) {
    const ideal::MeasurementSettings& signal = options.signal;
    const std::size_t headerSize = options.wav ? ideal::WavHeader(signal.layout, 0).size() : 0;
    std::vector<std::uint8_t> header;
    const auto padding = [&](std::uint64_t size) { return options.wav ? size % 2 : 0; };
    const auto render = [&](const ideal::SignalSink& sink) {
        const ideal::RenderedSignal rendered = ideal::Render(signal, sink);
        for (const std::string& warning :
             signal.noise ? LevelWarnings(signal.texts)
                          : ToneWarnings(signal.texts, ReadToneRequest(signal.texts),
                                         signal.layout.rate, false)) {
            Warn(warning);
        }
        WarnAboutClipping(rendered.clippedSamples);
        return rendered;
    };
    const std::uint8_t pad[1] = {0};
    ideal::RenderedSignal rendered;
    if (options.output.empty()) {
        rendered = render({});
    } else if (WritesInOrder(options.output)) {
        const InOrderOutput output(options.output);
        rendered = render({});
        if (options.wav) {
            header = ideal::WavHeader(signal.layout, rendered.size);
        }
        output.Write(header);
        output.Write(rendered.bytes);
        output.Write(std::span(pad).first(padding(rendered.size)));
    } else {
        std::signal(SIGINT, RemoveTemporaryFilesAndEnd);
        std::signal(SIGTERM, RemoveTemporaryFilesAndEnd);
        ReplacedFile file(options.output);
        rendered = render({
            .keep = options.play,
            .sizeKnown =
                [&](std::uint64_t size) {
                    // A size that a WAV file cannot hold fails before any work.
                    if (options.wav) {
                        header = ideal::WavHeader(signal.layout, size);
                    }
                    file.Reserve(headerSize + size + padding(size));
                },
            .ready =
                [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
                    file.WriteAt(headerSize + offset, bytes);
                },
        });
        file.WriteAt(0, header);
        file.WriteAt(headerSize + rendered.size, std::span(pad).first(padding(rendered.size)));
        file.Commit();
    }
    if (options.play) {
        const bool toneBlock = signal.texts.ConstantMode && !signal.noise && signal.block;
        sound->Play(rendered.bytes, options, toneBlock);
    }
}

// `sound` is null unless the options play or list the devices.
int Render(const Options& options, Sound* sound) {
    if (options.listDevices) {
        std::ostringstream list;
        sound->ListDevices(list);
        WriteStandardOutput(list.str());
        if (!options.play && options.output.empty()) {
            return 0;
        }
    }
    if (IsWindowSignal(options.signal)) {
        RenderWindowSignal(options, sound);
    } else {
        RenderMeasurement(options, sound);
    }
    return 0;
}

} // namespace

int Run(int argc, char** argv, const OpenSound& openSound) {
    try {
        const auto options = ParseOptions(argc, argv);
        if (options.help) {
            WriteStandardOutput(kUsage);
            return 0;
        }
        if (options.version) {
            WriteStandardOutput(kVersion);
            return 0;
        }
        if (options.play || options.listDevices) {
            const auto sound = openSound(argc, argv);
            return Render(options, sound.get());
        }
        return Render(options, nullptr);
    } catch (const SoundDeviceError& error) {
        std::cerr << kProgram << error.what() << "\n";
        return 3;
    } catch (const SoundProgramError& error) {
        std::cerr << kProgram << "cannot start the sound program: " << error.what() << "\n";
        return 3;
    } catch (const UsageError& error) {
        std::cerr << kProgram << error.what() << "\n" << kUsageHint;
        return 2;
    } catch (const OutputError& error) {
        std::cerr << kProgram << error.what() << "\n";
        return 1;
    } catch (const StreamError& error) {
        std::cerr << kProgram << error.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << kProgram << "Out of memory\n";
        return 1;
    } catch (const Error& error) {
        std::cerr << kProgram << error.what() << "\n";
        return 2;
    }
}

} // namespace kelvaro::render
