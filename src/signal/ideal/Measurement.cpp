// SPDX-License-Identifier: GPL-3.0-or-later
#include "Measurement.h"

#include "Chunks.h"
#include "Fade.h"
#include "IdealSignal.h"
#include "Noise.h"
#include "SampleCoder.h"
#include "signal/Synthesis.h"
#include "signal/fill/WorkerThreads.h"
#include "signal/formats/WavFile.h"
#include "signal/numeric/Conversions.h"
#include "signal/numeric/SampleSteps.h"
#include "signal/numeric/ValueErrors.h"
#include "signal/stream/SignalStream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

namespace kelvaro::ideal {

namespace {

// Frames per piece: small enough that a thread's buffer stays in its cache and the threads run
// out of work at nearly the same time, large enough that a piece costs one write of 32 KiB or
// more.
constexpr std::size_t kChunkFrames = 16384;

// Render and WavHeader call this before they use the layout, so the code behind them can count on
// these ranges instead of testing them again.
void Validate(const PcmLayout& layout) {
    if (layout.rate < kLowestRate || layout.rate > kHighestRate) {
        throw RangeError("The sample rate " + std::to_string(layout.rate) +
                         " Hz is out of range: it must lie between 8000 and 384000 Hz");
    }
    if (layout.bits != 16 && layout.bits != 24 && layout.bits != 32) {
        throw RangeError("Samples of " + std::to_string(layout.bits) +
                         " bits are not supported: they have 16, 24 or 32 bits");
    }
    if (layout.encoding == Encoding::Float && layout.bits != 32) {
        throw RangeError("Float samples have 32 bits");
    }
    if (layout.channels != 1 && layout.channels != 2) {
        throw RangeError("A signal has 1 or 2 channels");
    }
    if (layout.carrier != Carrier::Both && layout.channels != 2) {
        throw RangeError("A signal on the left or the right channel alone has 2 channels");
    }
}

// Picks the one case that must match the window's synthesis byte for byte. A NaN or negative fade
// fails the test as well, and so goes on to FadeSamples, which rejects it.
bool IsWindowLayout(const MeasurementSettings& settings) {
    const PcmLayout& layout = settings.layout;
    return !settings.noise && settings.sweep == SweepShape::Linear &&
           settings.fadeMilliseconds == 0 && layout.rate == 44100 && layout.bits == 16 &&
           layout.encoding == Encoding::Signed && layout.channels == 1;
}

// The seconds a tone lasts, or a sweep or noise.
std::int64_t Seconds(const std::string& duration) {
    return StrictInteger(duration);
}

// A negative duration counts as 0 and gives an empty signal. At 44100 Hz the longest duration is
// 48695 s (2147449500 samples); 48696 s would pass the limit.
std::int64_t SampleCount(std::int64_t seconds, std::uint32_t rate) {
    const std::int64_t count = std::max<std::int64_t>(seconds, 0) * rate;
    if (count > std::numeric_limits<std::int32_t>::max()) {
        throw RangeError("Duration of " + std::to_string(seconds) + " s is out of range at " +
                         std::to_string(rate) + " Hz: a signal holds at most 2^31 - 1 samples");
    }
    return count;
}

std::vector<std::uint8_t> Buffer(std::size_t bytes) {
    try {
        return std::vector<std::uint8_t>(bytes);
    } catch (const std::bad_alloc&) {
        // A signal too large for the memory reaches the caller as a StreamError, not as bad_alloc.
        throw StreamError();
    }
}

// The signal's bytes on their way to the sink: computed in place in the whole signal, or piece
// by piece in a buffer of the thread that computes them.
class Output {
public:
    Output(const SignalSink& sink, std::size_t frameBytes, std::int64_t frames)
        : sink_(sink), frameBytes_(frameBytes),
          size_(static_cast<std::uint64_t>(frames) * frameBytes) {
        if (sink.keep) {
            whole_ = Buffer(static_cast<std::size_t>(size_));
        }
        // Comes after the allocation, so the sink hears of no size when the whole signal finds no
        // room.
        if (sink.sizeKnown) {
            sink.sizeKnown(size_);
        }
    }

    // Room for `frames` frames from frame `first` on, valid until this thread's next call.
    std::uint8_t* Room(std::int64_t first, std::size_t frames) {
        // Threads write straight into the whole signal without a lock: their chunks cover separate
        // frames, and whole_ keeps its size until Finish.
        if (sink_.keep) {
            return whole_.data() + static_cast<std::size_t>(first) * frameBytes_;
        }
        // The buffer belongs to the thread, not to this Output: it only grows, and serves chunk
        // after chunk without a new allocation. It may still hold an earlier chunk's bytes, so the
        // caller must write every frame it asked for.
        thread_local std::vector<std::uint8_t> buffer;
        buffer.resize(std::max(buffer.size(), frames * frameBytes_));
        return buffer.data();
    }

    // Hands on the frames written at `at`, from frame `first` on.
    void Done(std::int64_t first, std::size_t frames, const std::uint8_t* at) const {
        // The offset counts bytes, not frames: with frames of 4 bytes, the chunk from frame 16384
        // on starts at byte 65536.
        if (sink_.ready) {
            sink_.ready(static_cast<std::uint64_t>(first) * frameBytes_,
                        {at, frames * frameBytes_});
        }
    }

    // Writes and hands on finished frames from frame `first` on.
    void Put(std::int64_t first, std::span<const std::uint8_t> bytes) {
        const std::size_t frames = bytes.size() / frameBytes_;
        // Without keep the sink gets the caller's own bytes, uncopied; with it they are copied to
        // their place first, and the sink sees that copy.
        std::uint8_t* const room = sink_.keep ? Room(first, frames) : nullptr;
        if (room != nullptr) {
            std::copy(bytes.begin(), bytes.end(), room);
        }
        Done(first, frames, room != nullptr ? room : bytes.data());
    }

    // Moves the whole signal out, so it must be the last call, after every thread is done with its
    // room. The size stays set even when nothing was kept.
    RenderedSignal Finish(std::uint64_t clipped) { return {std::move(whole_), size_, clipped}; }

private:
    // Only a reference: the sink must outlive this object.
    const SignalSink& sink_;
    std::size_t frameBytes_;
    std::uint64_t size_;
    std::vector<std::uint8_t> whole_;
};

// Rounds up, so a last partial chunk counts: 16384 frames make 1 chunk, 16385 make 2, and 0 make
// none.
std::size_t ChunksOf(std::int64_t count) {
    return (static_cast<std::size_t>(count) + kChunkFrames - 1) / kChunkFrames;
}

template <typename Law>
RenderedSignal RenderIdeal(const Law& law, const IdealShape& shape, const SampleCoder& coder,
                           const SignalSink& sink) {
    Output output(sink, coder.FrameBytes(), shape.count);
    const IdealSignal<Law> signal(law, shape);
    // Chunks finish on several threads, so the total is atomic; each chunk adds its own count
    // once, not sample by sample.
    std::atomic<std::uint64_t> clipped = 0;
    ForEachChunk(ChunksOf(shape.count), WorkerThreads(), [&](std::size_t chunk) {
        const auto first = static_cast<std::int64_t>(chunk * kChunkFrames);
        // The last chunk may be short: of 20000 frames, chunk 1 runs from 16384 to 20000 and has
        // 3616.
        const std::int64_t end =
            std::min<std::int64_t>(shape.count, first + static_cast<std::int64_t>(kChunkFrames));
        const auto frames = static_cast<std::size_t>(end - first);
        std::uint8_t* const room = output.Room(first, frames);
        clipped += signal.Write(first, end, coder, room);
        output.Done(first, frames, room);
    });
    return output.Finish(clipped);
}

std::int64_t FadeSamples(double milliseconds, std::uint32_t rate) {
    // Written as a negation so that NaN, which fails every comparison, is rejected along with
    // negative values.
    if (!(milliseconds >= 0)) {
        throw RangeError("A fade lasts 0 ms or more");
    }
    // Beyond the longest signal (2^31 - 1 samples at 8000 Hz, 2.7e8 ms) and small enough for
    // its sample count at any rate.
    if (milliseconds > 1e9) {
        throw RangeError("A fade lasts at most 1000000000 ms");
    }
    // 10 ms at 44100 Hz make 441 samples; 0.01 ms make 0.441, which rounds to 0 and means no fade.
    return std::llround(milliseconds * rate / 1000);
}

// Runs as one sequence instead of through ForEachChunk: the callback numbers the samples with a
// plain counter, so it relies on Generate handing it the values one after another, count of them
// in all.
RenderedSignal RenderNoise(const MeasurementSettings& settings, const SampleCoder& coder,
                           std::int64_t count, const SignalSink& sink) {
    const long double level = LenientDecimal(settings.texts.Level);
    // The level sets the RMS, not the peak: -20 dB gives a tenth of full scale.
    const double rms = static_cast<double>(coder.FullScale() * powl(10.0L, level / 20));
    // A level such as 10000 dB asks for 10^500, which a double can't hold. It is refused here,
    // before the sink is told a size.
    if (!std::isfinite(rms)) {
        throw FloatOverflowError();
    }
    const std::int64_t fade = FadeSamples(settings.fadeMilliseconds, settings.layout.rate);
    Output output(sink, coder.FrameBytes(), count);
    std::uint64_t clipped = 0;
    std::int64_t k = 0;
    std::int64_t pieceFirst = 0;
    std::uint8_t* room = nullptr;
    NoiseSource(*settings.noise, settings.layout.rate, settings.seed)
        .Generate(count, rms, [&](double value) {
            // Cuts the stream of values into the same pieces as RenderIdeal: room is asked for at
            // the first sample of each piece and kept until the piece is handed on.
            if (k % static_cast<std::int64_t>(kChunkFrames) == 0) {
                pieceFirst = k;
                room = output.Room(
                    k, std::min<std::size_t>(kChunkFrames, static_cast<std::size_t>(count - k)));
            }
            bool beyond = false;
            coder.Write(value * FadeOf<double>(k, count, fade),
                        room + static_cast<std::size_t>(k - pieceFirst) * coder.FrameBytes(),
                        beyond);
            clipped += beyond;
            ++k;
            // k already counts the sample just written, so k - pieceFirst is the piece's length.
            // For 20000 samples this hands on 16384 frames at k = 16384 and the remaining 3616 at
            // k = 20000.
            if (k % static_cast<std::int64_t>(kChunkFrames) == 0 || k == count) {
                output.Done(pieceFirst, static_cast<std::size_t>(k - pieceFirst), room);
            }
        });
    return output.Finish(clipped);
}

// The window's own synthesis, its one-second block repeated for a tone that lasts its Duration.
RenderedSignal RenderWindowSignal(const MeasurementSettings& settings, const ToneRequest& request,
                                  const SignalSink& sink) {
    SignalStream stream;
    SynthesizeTone(request, stream);
    const std::span<const std::uint8_t> block = stream.Bytes();
    // With a rate of 1, SampleCount returns the seconds themselves, a negative Duration as 0,
    // which then repeats the block no times. A sweep, or a tone with only its block wanted, is put
    // out once.
    const std::int64_t repeats = settings.texts.ConstantMode && !settings.block
                                     ? SampleCount(Seconds(settings.texts.Duration), 1)
                                     : 1;
    // This layout is 16-bit mono, so a frame is 2 bytes.
    const auto blockFrames = static_cast<std::int64_t>(block.size() / 2);
    Output output(sink, 2, blockFrames * repeats);
    for (std::int64_t i = 0; i < repeats && blockFrames > 0; ++i) {
        output.Put(i * blockFrames, block);
    }
    // Above full scale the window clips; count what it clipped from its own unrounded values.
    std::uint64_t clipped = 0;
    const long double fullScale = request.LinearAmplitude.ToExtended() * kFullScale;
    // The scan is needed only where the amplitude exceeds full scale and the block has samples
    // that could clip.
    if (!block.empty() && fullScale > kFullScale) {
        for (std::int32_t m = 1; m <= request.SampleCount; ++m) {
            clipped += fabsl(SampleValue(request, fullScale, m)) > kFullScale;
        }
        // Only one block is scanned, as the repeats are identical: 3 clipped samples in a block
        // played 5 times count as 15.
        clipped *= static_cast<std::uint64_t>(repeats);
    }
    return output.Finish(clipped);
}

} // namespace

// Chooses one of three ways to render: noise, which never reads the tone request; the window's own
// synthesis for its exact layout; or the ideal signal with a phase law for a tone or sweep.
// Settings are checked before an Output exists, so the sink hears nothing of a request that is
// refused here.
RenderedSignal Render(const MeasurementSettings& settings, const SignalSink& sink) {
    const PcmLayout& layout = settings.layout;
    Validate(layout);
    const SampleCoder coder(layout);
    if (settings.noise) {
        return RenderNoise(settings, coder,
                           SampleCount(Seconds(settings.texts.Duration), layout.rate), sink);
    }
    const ToneRequest request = ReadToneRequest(settings.texts);
    const std::optional<Waveform> waveform = WaveformOf(request.WaveIndex);
    if (IsWindowLayout(settings)) {
        return RenderWindowSignal(settings, request, sink);
    }
    const std::int64_t fade = FadeSamples(settings.fadeMilliseconds, layout.rate);
    // An index that names no waveform yields an empty signal, not an error. The Output is still
    // built, so sizeKnown is told 0.
    if (!waveform) {
        return Output(sink, coder.FrameBytes(), 0).Finish(0);
    }
    const long double level = LenientDecimal(settings.texts.Level);
    const bool tone = settings.texts.ConstantMode;
    const std::int64_t seconds = tone && settings.block ? 1 : Seconds(settings.texts.Duration);
    const std::int64_t count = SampleCount(seconds, layout.rate);
    const IdealShape shape{*waveform, level, coder.FullScale(), fade, count};
    // Returns before a phase law is built for a signal without samples. An exponential sweep of no
    // length is therefore empty even when its frequencies would be refused below.
    if (count == 0) {
        return Output(sink, coder.FrameBytes(), 0).Finish(0);
    }
    // The sweep shape matters only to a sweep: a constant tone set to Log takes the tone's law
    // below.
    if (settings.sweep == SweepShape::Log && !tone) {
        const Hertz from = request.StartFrequency;
        const Hertz to = from + request.FrequencySpan;
        if (from <= 0 || to <= 0) {
            throw RangeError("An exponential sweep runs between frequencies above 0 Hz");
        }
        return RenderIdeal(LogSweepPhase(from, to, seconds, layout.rate), shape, coder, sink);
    }
    // A tone's law gets one second of samples however long the tone lasts: for 3 s at 48000 Hz the
    // block is 48000 and shape.count 144000. For a sweep the two are equal.
    const std::int64_t block = tone ? layout.rate : count;
    return RenderIdeal(TonePhase(block, request.StartFrequency, request.FrequencySpan, layout.rate),
                       shape, coder, sink);
}

// Applies the same check as Render, so a layout that Render refuses gets no header either.
std::vector<std::uint8_t> WavHeader(const PcmLayout& layout, std::uint64_t dataBytes) {
    Validate(layout);
    return WavFileHeader(
        {layout.rate, layout.bits, layout.encoding == Encoding::Float, layout.channels}, dataBytes);
}

} // namespace kelvaro::ideal
