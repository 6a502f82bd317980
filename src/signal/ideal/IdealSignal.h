// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ideal value of each sample of a deterministic signal: its waveform at the phase, times
// the amplitude and the fade, in double precision (the fast path) or binary128, with a bound
// on its error. What the caller
// may rely on: the exact value lies within `bound` of `value`, unless `open` is set, where the
// waveform itself is left undecided (a square within the phase's error of an edge).

#include "Phase.h"
#include "Precision.h"
#include "SampleCoder.h"
#include "signal/numeric/Waveform.h"

#include <cstdint>

namespace kelvaro::ideal {

template <typename T>
struct Estimate {
    T value;
    T bound;
    bool open;
};

// A x the waveform's value at a phase, A = fullScale x 10^(level / 20) for the level's value
// in dB, faded in over the first `fadeSamples` samples of `count` and out over the last.
struct IdealShape {
    Waveform waveform;
    long double level;
    long double fullScale;
    std::int64_t fadeSamples;
    std::int64_t count;
};

template <typename Law>
class IdealSignal {
public:
    IdealSignal(const Law& law, const IdealShape& shape);

    // Sample k from its phase.
    template <typename T>
    Estimate<T> At(std::int64_t k, const Turns<T>& turns) const;

    // Writes the frames of samples first ... end - 1 from `frames` on, and returns how many of
    // them lay beyond full scale. Each sample comes from the fast estimate where its bound
    // decides the sample, else from binary128, and where even that leaves it open (within a
    // few parts in 2^100 of full scale of a rounding boundary: a tie for any purpose) from
    // binary128's own value.
    std::uint64_t Write(std::int64_t first, std::int64_t end, const SampleCoder& coder,
                        std::uint8_t* frames) const;

private:
    template <typename T>
    struct Amplitude {
        T value;
        T relative; // its relative error, in units of epsilon
    };
    template <typename T>
    static Amplitude<T> AmplitudeOf(const IdealShape& shape);
    template <typename T>
    const Amplitude<T>& Get() const;
    // At, inlined into Write's loop.
    template <typename T>
    [[gnu::always_inline]] inline Estimate<T> Estimated(std::int64_t k,
                                                        const Turns<T>& turns) const;

    Law law_;
    IdealShape shape_;
    Amplitude<double> fast_;
    Amplitude<Quad> quad_;
};

} // namespace kelvaro::ideal
