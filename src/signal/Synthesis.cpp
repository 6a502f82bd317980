#include "Synthesis.h"

#include "FastSynthesis.h"
#include "OrderedChunks.h"
#include "Phase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace kelvaro {

namespace {

enum WaveIndex : std::int32_t { kSine = 0, kSquare = 1, kTriangle = 2 };

// Samples per chunk of work: small enough that the threads run out of work at nearly the same
// time, large enough that taking a chunk costs nothing worth measuring.
constexpr std::size_t kChunkSamples = 32768;
// Shorter buffers (the one-second tone) are computed on the calling thread: starting threads
// would cost more than it saves.
constexpr std::size_t kThreadedFrom = 65536;

// The machine's thread count, but no more than the processors this process may run on (as
// taskset or a container restrict it): more threads than that only take turns, and the chunks
// wait for each other in order.
unsigned WorkerThreads() {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        threads = std::min(threads, static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed))));
    }
#endif
    return threads;
}

} // namespace

std::int32_t SquareValue(Float48 x) {
    return x.ToExtended() >= 0 ? 1 : -1;
}

Float48 TriangleValue(Float48 x) {
    return TriangleOfSine(Float48(sinl(x.ToExtended())));
}

Float48 TriangleOfSine(Float48 y) {
    const long double sine = y.ToExtended();
    if (fabsl(sine) == 1) {
        return y;
    }
    const long double root = sqrtl(1 - sine * sine);
    return Float48(atanl(sine / root) * 2 * kOneOverPi);
}

long double SampleValue(const ToneRequest& request, long double fullScale, std::int32_t m) {
    const long double x = PhaseOf(AngularFrequency(request, m), m);
    switch (request.WaveIndex) {
    case kSine:
        return sinl(x) * fullScale;
    case kSquare:
        return fullScale * SquareValue(Float48(sinl(x)));
    default:
        return fullScale * TriangleValue(Float48(x)).ToExtended();
    }
}

std::int16_t RoundToSample(long double v) {
    // Values beyond the clipping bound clip whatever their rounding, and below 2^62 adding and
    // taking away 1.5 x 2^63 rounds to the nearest integer, halves to even, as nearbyintl does
    // in the default rounding mode, without its saving and restoring of the floating-point
    // environment.
    constexpr long double kBeyondFullScale = 40000;
    constexpr long double kShifter = 0x1.8p63L;
    const long double clamped = std::clamp(v, -kBeyondFullScale, kBeyondFullScale);
    const long double rounded = (clamped + kShifter) - kShifter;
    return static_cast<std::int16_t>(std::clamp(rounded, -kFullScale, kFullScale));
}

void SynthesizeTone(const ToneRequest& request, SignalStream& stream, const SamplesReady& ready) {
    const bool knownWave = request.WaveIndex == kSine || request.WaveIndex == kSquare ||
                           request.WaveIndex == kTriangle;
    if (!knownWave || request.SampleCount <= 0) {
        return;
    }
    const auto count = static_cast<std::size_t>(request.SampleCount);
    const std::span<std::uint8_t> room = stream.Prepare(2 * count);
    const SampleGenerator generator(request);
    const unsigned threads = count < kThreadedFrom ? 1 : WorkerThreads();
    static_assert(std::endian::native == std::endian::little,
                  "samples are written in their little-endian memory layout");
    std::size_t done = 0;
    try {
        FillInPlace(
            room, kChunkSamples, threads,
            [&](std::size_t first, std::span<std::int16_t> out, std::size_t& written) {
                generator.Generate(static_cast<std::int32_t>(first + 1), out, written);
                if (ready) {
                    ready(first,
                          {reinterpret_cast<const std::uint8_t*>(out.data()), out.size_bytes()});
                }
            },
            done);
    } catch (...) {
        stream.Commit(2 * done);
        throw;
    }
    stream.Commit(2 * done);
}

} // namespace kelvaro
