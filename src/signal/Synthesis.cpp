// SPDX-License-Identifier: GPL-3.0-or-later
#include "Synthesis.h"

#include "signal/fast/FastSynthesis.h"
#include "signal/fill/FillInPlace.h"
#include "signal/fill/WorkerThreads.h"

#include <algorithm>
#include <bit>

namespace kelvaro {

namespace {

// Samples per chunk of work: small enough that the threads run out of work at nearly the same
// time, large enough that taking a chunk costs nothing worth measuring.
constexpr std::size_t kChunkSamples = 32768;
// Shorter buffers (the one-second tone) are computed on the calling thread: starting threads
// would cost more than it saves.
constexpr std::size_t kThreadedFrom = 65536;

} // namespace

void SynthesizeTone(const ToneRequest& request, SignalStream& stream, const SamplesReady& ready) {
    if (!WaveformOf(request.WaveIndex) || request.SampleCount <= 0) {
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
