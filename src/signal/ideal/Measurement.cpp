#include "Measurement.h"

#include "Fade.h"
#include "IdealSignal.h"
#include "Noise.h"
#include "SampleCoder.h"
#include "signal/Synthesis.h"
#include "signal/fill/FillInPlace.h"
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

// Frames per chunk of the parallel fill, counted in its 16-bit items: 2 x 12 bytes is a whole
// number of frames of every layout (2, 3, 4, 6 or 8 bytes).
constexpr std::size_t kChunkItems = 12 * 4096;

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
        // One byte more for an odd size: the parallel fill works in 16-bit items.
        std::vector<std::uint8_t> buffer(bytes + bytes % 2);
        return buffer;
    } catch (const std::bad_alloc&) {
        throw StreamError();
    }
}

template <typename Law>
std::uint64_t FillIdeal(const IdealSignal<Law>& signal, const SampleCoder& coder,
                        std::int64_t count, std::vector<std::uint8_t>& bytes) {
    std::atomic<std::uint64_t> clipped = 0;
    const std::size_t frameBytes = coder.FrameBytes();
    std::size_t done = 0;
    FillInPlace(
        bytes, kChunkItems, WorkerThreads(),
        [&](std::size_t firstItem, std::span<std::int16_t> items, std::size_t& written) {
            auto* const out = reinterpret_cast<std::uint8_t*>(items.data());
            const std::int64_t first = static_cast<std::int64_t>(2 * firstItem / frameBytes);
            const std::int64_t end = std::min<std::int64_t>(
                count, static_cast<std::int64_t>((2 * (firstItem + items.size())) / frameBytes));
            clipped += signal.Write(first, end, coder, out);
            written = items.size();
        },
        done);
    return clipped;
}

RenderedSignal Finish(std::vector<std::uint8_t> bytes, std::size_t size, std::uint64_t clipped) {
    bytes.resize(size);
    return {std::move(bytes), clipped};
}

template <typename Law>
RenderedSignal RenderIdeal(const Law& law, const IdealShape& shape, const SampleCoder& coder) {
    const std::size_t size = static_cast<std::size_t>(shape.count) * coder.FrameBytes();
    std::vector<std::uint8_t> bytes = Buffer(size);
    const std::uint64_t clipped =
        FillIdeal(IdealSignal<Law>(law, shape), coder, shape.count, bytes);
    return Finish(std::move(bytes), size, clipped);
}

std::int64_t FadeSamples(double milliseconds, std::uint32_t rate) {
    if (!(milliseconds >= 0)) {
        throw RangeError("A fade lasts 0 ms or more");
    }
    // Beyond the longest signal (2^31 - 1 samples at 8000 Hz, 2.7e8 ms) and small enough for
    // its sample count at any rate.
    if (milliseconds > 1e9) {
        throw RangeError("A fade lasts at most 1000000000 ms");
    }
    return std::llround(milliseconds * rate / 1000);
}

RenderedSignal RenderNoise(const MeasurementSettings& settings, const SampleCoder& coder,
                           std::int64_t count) {
    const std::size_t size = static_cast<std::size_t>(count) * coder.FrameBytes();
    std::vector<std::uint8_t> bytes = Buffer(size);
    const long double level = LenientDecimal(settings.texts.Level);
    const double rms = static_cast<double>(coder.FullScale() * powl(10.0L, level / 20));
    if (!std::isfinite(rms)) {
        throw FloatOverflowError();
    }
    const std::int64_t fade = FadeSamples(settings.fadeMilliseconds, settings.layout.rate);
    std::uint64_t clipped = 0;
    std::int64_t k = 0;
    NoiseSource(*settings.noise, settings.layout.rate, settings.seed)
        .Generate(count, rms, [&](double value) {
            bool beyond = false;
            coder.Write(value * FadeOf<double>(k, count, fade),
                        bytes.data() + static_cast<std::size_t>(k) * coder.FrameBytes(), beyond);
            clipped += beyond;
            ++k;
        });
    return Finish(std::move(bytes), size, clipped);
}

// The window's own synthesis, its one-second block repeated for a tone that lasts its Duration.
RenderedSignal RenderWindowSignal(const MeasurementSettings& settings, const ToneRequest& request) {
    SignalStream stream;
    SynthesizeTone(request, stream);
    const std::span<const std::uint8_t> block = stream.Bytes();
    const std::size_t repeats =
        settings.texts.ConstantMode && !settings.block
            ? static_cast<std::size_t>(SampleCount(Seconds(settings.texts.Duration), 1))
            : 1;
    std::vector<std::uint8_t> bytes = Buffer(block.size() * repeats);
    bytes.resize(block.size() * repeats);
    for (std::size_t at = 0; at < bytes.size(); at += block.size()) {
        std::copy(block.begin(), block.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Above full scale the window clips; count what it clipped from its own unrounded values.
    std::uint64_t clipped = 0;
    const long double fullScale = request.LinearAmplitude.ToExtended() * kFullScale;
    if (!block.empty() && fullScale > kFullScale) {
        for (std::int32_t m = 1; m <= request.SampleCount; ++m) {
            clipped += fabsl(SampleValue(request, fullScale, m)) > kFullScale;
        }
        clipped *= repeats;
    }
    return {std::move(bytes), clipped};
}

} // namespace

RenderedSignal Render(const MeasurementSettings& settings) {
    const PcmLayout& layout = settings.layout;
    Validate(layout);
    const SampleCoder coder(layout);
    if (settings.noise) {
        return RenderNoise(settings, coder,
                           SampleCount(Seconds(settings.texts.Duration), layout.rate));
    }
    const ToneRequest request = ReadToneRequest(settings.texts);
    const std::optional<Waveform> waveform = WaveformOf(request.WaveIndex);
    if (IsWindowLayout(settings)) {
        return RenderWindowSignal(settings, request);
    }
    const std::int64_t fade = FadeSamples(settings.fadeMilliseconds, layout.rate);
    if (!waveform) {
        return {};
    }
    const long double level = LenientDecimal(settings.texts.Level);
    const bool tone = settings.texts.ConstantMode;
    const std::int64_t seconds = tone && settings.block ? 1 : Seconds(settings.texts.Duration);
    const std::int64_t count = SampleCount(seconds, layout.rate);
    const IdealShape shape{*waveform, level, coder.FullScale(), fade, count};
    if (count == 0) {
        return {};
    }
    if (settings.sweep == SweepShape::Log && !tone) {
        const Hertz from = request.StartFrequency;
        const Hertz to = from + request.FrequencySpan;
        if (from <= 0 || to <= 0) {
            throw RangeError("An exponential sweep runs between frequencies above 0 Hz");
        }
        return RenderIdeal(LogSweepPhase(from, to, seconds, layout.rate), shape, coder);
    }
    const std::int64_t block = tone ? layout.rate : count;
    return RenderIdeal(TonePhase(block, request.StartFrequency, request.FrequencySpan, layout.rate),
                       shape, coder);
}

std::vector<std::uint8_t> WavHeader(const PcmLayout& layout, std::uint64_t dataBytes) {
    Validate(layout);
    return WavFileHeader(
        {layout.rate, layout.bits, layout.encoding == Encoding::Float, layout.channels}, dataBytes);
}

} // namespace kelvaro::ideal
