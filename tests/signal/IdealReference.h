// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace kelvaro::reference {

// The ideal measurement signals on MPFR at 256 bits, straight from their definitions: the
// phase in turns, its sine (or the sign of the sine, or (2/pi) arcsin of the sine), times
// FS 10^(level / 20) and the raised-cosine fade. It shares no code with the program.
struct IdealCase {
    enum class Law { Tone, Log } law;
    int wave;             // 0 sine, 1 square, 2 triangle
    std::int64_t count;   // samples
    std::int64_t block;   // a tone's block (its sample numbers run 1 ... block over and over)
    std::int64_t from;    // f0 of a tone or linear sweep, f1 of a log sweep
    std::int64_t span;    // D of a tone or linear sweep; f2 - f1 of a log sweep
    std::int64_t seconds; // T of a log sweep
    std::uint32_t rate;
    long double level;     // dB
    long double fullScale; // 2^(bits - 1) - 1, or 1
    std::int64_t fade;     // M
};

// One sample's exact value, as a judge needs it.
struct IdealSample {
    std::int64_t nearest; // the nearest integer, unclipped (clamped to +-2^62)
    bool nearHalf;        // within 2^-40 of a half: either neighbour is right
    float nearestFloat;   // the nearest float
    long double value;
};

std::vector<IdealSample> IdealSignal(const IdealCase& c, int threads);

} // namespace kelvaro::reference
