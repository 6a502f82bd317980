// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Seeded Gaussian noise, white, pink (-3.01 dB per octave) or brown (-6.02 dB per octave),
// scaled so that its RMS over the whole signal is exactly the one asked for. The same colour,
// rate, count and seed give the same values on every run.

#include "Measurement.h"

#include <cstdint>
#include <functional>

namespace kelvaro::ideal {

class NoiseSource {
public:
    NoiseSource(NoiseColour colour, std::uint32_t rate, std::uint64_t seed);

    // Calls `take` with each of `count` values in order, of RMS `rms` over all of them.
    void Generate(std::int64_t count, double rms, const std::function<void(double)>& take) const;

private:
    // One first-order section (1 - zero / z) / (1 - pole / z).
    struct Section {
        double pole;
        double zero;
    };
    // Runs the filtered noise from its start, calling `take` with each value.
    template <typename Take>
    void Run(std::int64_t count, Take&& take) const;

    std::vector<Section> sections_;
    std::uint64_t seed_;
};

} // namespace kelvaro::ideal
