// SPDX-License-Identifier: GPL-3.0-or-later
#include "Noise.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace kelvaro::ideal {

namespace {

// splitmix64: a full-period 64-bit sequence with good statistics, the state a counter, so a
// seed is any 64-bit number.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform on (0, 1].
    double Unit() { return (static_cast<double>(Next() >> 11) + 1) * 0x1p-53; }
    // Standard normal, by Box and Muller's transformation.
    double Normal() {
        const double radius = std::sqrt(-2 * std::log(Unit()));
        return radius * std::cos(2 * std::numbers::pi * Unit());
    }

private:
    std::uint64_t state_;
};

// Pink noise: sections whose poles lie a factor kPinkSpacing apart, each zero the geometric mean
// of its pole and the next, fall by 10 dB per decade on average, with a ripple of under
// 0.02 dB for this spacing. The poles are placed relative to the rate (from 0.5 rate x
// kPinkSpacing^-0.75 down to kLowestPole), so the response near the Nyquist frequency, where
// poles mapped as e^(-2 pi p / rate) make it rise by up to 1.8 dB, is the same at every rate
// and one fixed section near z = -1 takes that rise away: within +-0.13 dB of -3.01 dB per
// octave from 22 Hz to the Nyquist frequency, at every rate.
constexpr double kPinkSpacing = 3;
constexpr double kPinkTopOffset = 0.75;
constexpr double kNyquistPole = -0.25;
constexpr double kNyquistZero = -0.359375;
// Brown noise: one leaky integrator; its corner lies far enough below the lowest band (22 Hz)
// to leave it within 0.04 dB of -6.02 dB per octave, and keeps the noise from drifting.
constexpr double kBrownCorner = 2;
constexpr double kLowestPole = 1;

double PoleAt(double hertz, std::uint32_t rate) {
    return std::exp(-2 * std::numbers::pi * hertz / rate);
}

} // namespace

NoiseSource::NoiseSource(NoiseColour colour, std::uint32_t rate, std::uint64_t seed) : seed_(seed) {
    if (colour == NoiseColour::Brown) {
        sections_.push_back({PoleAt(kBrownCorner, rate), 0});
    } else if (colour == NoiseColour::Pink) {
        for (double pole = 0.5 * rate * std::pow(kPinkSpacing, -kPinkTopOffset); pole > kLowestPole;
             pole /= kPinkSpacing) {
            sections_.push_back({PoleAt(pole, rate), PoleAt(pole * std::sqrt(kPinkSpacing), rate)});
        }
        sections_.push_back({kNyquistPole, kNyquistZero});
    }
}

template <typename Take>
void NoiseSource::Run(std::int64_t count, Take&& take) const {
    Random random(seed_);
    std::vector<double> inputs(sections_.size(), 0.0);
    std::vector<double> outputs(sections_.size(), 0.0);
    for (std::int64_t n = 0; n < count; ++n) {
        double value = random.Normal();
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            const double out =
                value - sections_[i].zero * inputs[i] + sections_[i].pole * outputs[i];
            inputs[i] = value;
            outputs[i] = out;
            value = out;
        }
        take(value);
    }
}

// Two runs of the same sequence: the first measures the power, the second scales to it.
void NoiseSource::Generate(std::int64_t count, double rms,
                           const std::function<void(double)>& take) const {
    if (count <= 0) {
        return;
    }
    long double power = 0;
    Run(count, [&](double value) { power += static_cast<long double>(value) * value; });
    const double scale = rms / std::sqrt(static_cast<double>(power / count));
    Run(count, [&](double value) { take(value * scale); });
}

} // namespace kelvaro::ideal
