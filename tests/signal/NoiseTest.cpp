// SPDX-License-Identifier: GPL-3.0-or-later
// Noise: the same seed gives the same bytes; its RMS is its level; pink and brown fall by
// 3.01 and 6.02 dB per octave and white is flat, measured in octave bands (the mean power
// density of each) over 60 s averaged over seeds 1 to 3; white's neighbours are uncorrelated.

#include "IdealTesting.h"
#include "signal/ideal/Measurement.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <numeric>

namespace kelvaro::ideal {
namespace {

// Builds settings for one noise colour, renders them and measures the result, so the checks rest
// on the rendered bytes and not on the generator's inner state. Data runs from Noise through
// Render to ChannelOf, which turns the bytes of one channel into doubles; the tests then compare
// these directly or through sums of products. For the octave bands, AddPowerSpectrum cuts the
// signal into windowed segments, passes them to FourierTransform and adds the squared magnitudes
// to a total shared by several seeds.
MeasurementSettings Noise(NoiseColour colour, const char* seconds, std::uint64_t seed,
                          PcmLayout layout = {48000, 24, Encoding::Signed, 1, Carrier::Both}) {
    MeasurementSettings settings;
    settings.noise = colour;
    settings.seed = seed;
    settings.texts.Duration = seconds;
    settings.texts.Level = "-20";
    settings.layout = layout;
    return settings;
}

// The factor is 10 because the argument is a power, not an amplitude: 0.01 gives -20. A power of
// zero gives minus infinity.
double ToDecibels(double power) {
    return 10 * std::log10(power);
}

TEST(Noise, TheSeedGivesTheBytes) {
    for (const NoiseColour colour : {NoiseColour::White, NoiseColour::Pink, NoiseColour::Brown}) {
        const std::vector<std::uint8_t> first = Render(Noise(colour, "1", kDefaultNoiseSeed)).bytes;
        EXPECT_EQ(first, Render(Noise(colour, "1", kDefaultNoiseSeed)).bytes);
        // This needs kDefaultNoiseSeed to be a value other than 2.
        EXPECT_NE(first, Render(Noise(colour, "1", 2)).bytes);
        // One second of mono at 48000 Hz with 3 bytes per 24-bit sample is 144000 bytes, so the
        // bytes hold samples and no header.
        EXPECT_EQ(first.size(), 3 * 48000u);
    }
}

// Both renders use one seed, so they can differ only by the fade. 10 ms at 48000 Hz is 480 samples
// at either end.
TEST(Noise, FadesShapeItsEndsAndLeaveItsMiddle) {
    MeasurementSettings settings = Noise(NoiseColour::Pink, "1", 3);
    const std::vector<double> plain = ChannelOf(Render(settings).bytes, settings.layout, 0);
    settings.fadeMilliseconds = 10;
    const std::vector<double> faded = ChannelOf(Render(settings).bytes, settings.layout, 0);
    ASSERT_EQ(faded.size(), plain.size());
    EXPECT_EQ(faded.front(), 0);
    EXPECT_EQ(faded.back(), 0);
    // Sample 48 is a tenth of the way into the fade. A straight ramp would leave about 10 % there,
    // a raised cosine about 2.4 %; the added 1 gives room for rounding to whole sample values.
    EXPECT_LT(std::fabs(faded[48]), std::fabs(plain[48]) * 0.03 + 1);
    // Equality is exact here, so a fade that rescaled the whole signal or shifted the random
    // sequence would fail.
    EXPECT_TRUE(std::equal(faded.begin() + 480, faded.end() - 480, plain.begin() + 480));
}

TEST(Noise, ItsRmsIsItsLevelAndNothingClipsAtMinus20Db) {
    for (const NoiseColour colour : {NoiseColour::White, NoiseColour::Pink, NoiseColour::Brown}) {
        for (const PcmLayout layout : {PcmLayout{44100, 16, Encoding::Signed, 1, Carrier::Both},
                                       PcmLayout{96000, 32, Encoding::Float, 2, Carrier::Right}}) {
            const MeasurementSettings settings = Noise(colour, "10", 1, layout);
            const RenderedSignal noise = Render(settings);
            // At this level a sample has to exceed ten times the RMS to clip.
            EXPECT_EQ(noise.clippedSamples, 0u);
            // The second layout is stereo with the signal on the right, so its samples are read
            // from channel 1.
            const std::vector<double> samples =
                ChannelOf(noise.bytes, layout, layout.carrier == Carrier::Right ? 1 : 0);
            // The level refers to full scale itself: for 16 bits, -20 dB is an RMS of about 3277.
            // Float samples already have a full scale of 1.
            const double fullScale = layout.encoding == Encoding::Float ? 1 : 32767;
            const double power =
                std::inner_product(samples.begin(), samples.end(), samples.begin(), 0.0) /
                static_cast<double>(samples.size());
            EXPECT_NEAR(ToDecibels(power / (fullScale * fullScale)), -20, 0.1);
        }
    }
}

// An in-place forward radix-2 transform. The size must be a power of two, because both the
// reordering and the doubling of the block length depend on it.
void FourierTransform(std::vector<std::complex<double>>& values) {
    const std::size_t n = values.size();
    // j counts in bit-reversed order by adding one at the top bit and carrying downwards: for n =
    // 8 it runs 4, 2, 6, 1, 5, 3, 7.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        // Swapping only when i < j exchanges a pair once; without the test the second visit would
        // undo the first.
        if (i < j) {
            std::swap(values[i], values[j]);
        }
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step =
            std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> turn = 1;
            for (std::size_t k = 0; k < length / 2; ++k) {
                // The product is taken before either slot is written, and the upper slot is
                // written first because it still needs the old lower value.
                const std::complex<double> odd = values[start + k + length / 2] * turn;
                values[start + k + length / 2] = values[start + k] - odd;
                values[start + k] += odd;
                turn *= step;
            }
        }
    }
}

// The power spectrum averaged over Hann-windowed segments, added up over several signals.
void AddPowerSpectrum(const std::vector<double>& samples, std::size_t segment,
                      std::vector<double>& spectrum) {
    // The first call fills the sums with zeros; later calls with the same segment size keep what
    // has been added so far.
    spectrum.resize(segment / 2);
    std::vector<std::complex<double>> values(segment);
    // Segments do not overlap, and a tail shorter than a segment is dropped: 60 s at 48000 Hz give
    // 43 segments of 65536.
    for (std::size_t start = 0; start + segment <= samples.size(); start += segment) {
        for (std::size_t i = 0; i < segment; ++i) {
            // The window takes the segment's ends to zero, which keeps the strong low frequencies
            // of brown noise from leaking into the higher bands.
            const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                     static_cast<double>(segment));
            values[i] = samples[start + i] * hann;
        }
        FourierTransform(values);
        for (std::size_t bin = 0; bin < segment / 2; ++bin) {
            // The sum is left unscaled, so callers can compare bins with one another but can't
            // read an absolute level from it.
            spectrum[bin] += std::norm(values[bin]);
        }
    }
}

TEST(Noise, OctaveBandsFollowTheColoursSlope) {
    struct Row {
        NoiseColour colour;
        double decibelsPerOctave;
        double highestBand;
        double tolerance;
    };
    constexpr std::uint32_t kRate = 48000;
    constexpr std::size_t kSegment = 1 << 16;
    // Halving the power per octave is -3.0103 dB and quartering it is -6.0206 dB.
    for (const Row& row :
         {Row{NoiseColour::White, 0, 16000, 0.25}, Row{NoiseColour::Pink, -3.0103, 16000, 0.25},
          Row{NoiseColour::Brown, -6.0206, 4000, 0.5}}) {
        std::vector<double> spectrum;
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            const MeasurementSettings settings = Noise(row.colour, "60", seed);
            AddPowerSpectrum(ChannelOf(Render(settings).bytes, settings.layout, 0), kSegment,
                             spectrum);
        }
        std::vector<double> deviations;
        // Doubling 31.5 overshoots the nominal centres, reaching 4032 and 16128, so the 1 % margin
        // is needed to include the last band.
        for (double centre = 31.5; centre <= row.highestBand * 1.01; centre *= 2) {
            const double binWidth = static_cast<double>(kRate) / kSegment;
            // A band runs from centre/√2 to centre·√2. Rounding the low edge up and the high edge
            // down keeps neighbours from sharing a bin: 31.5 Hz takes bins 31 to 60, and 63 Hz
            // starts at 61.
            const auto low =
                static_cast<std::size_t>(std::ceil(centre / std::sqrt(2.0) / binWidth));
            const auto high = std::min(
                spectrum.size() - 1, static_cast<std::size_t>(centre * std::sqrt(2.0) / binWidth));
            // The mean is used, not the sum, because bands double in width and a sum would add
            // 3.01 dB per octave.
            const double density =
                std::accumulate(spectrum.begin() + static_cast<std::ptrdiff_t>(low),
                                spectrum.begin() + static_cast<std::ptrdiff_t>(high) + 1, 0.0) /
                static_cast<double>(high + 1 - low);
            // Taking off the expected slope, counted from 1000 Hz, leaves the same number in all
            // bands if the colour is right. For pink at 31.5 Hz about 15 dB is taken off.
            deviations.push_back(ToDecibels(density) -
                                 row.decibelsPerOctave * std::log2(centre / 1000));
        }
        // The common offset comes from the level and the unscaled spectrum, so bands are compared
        // with their mean and not with a fixed value.
        const double mean = std::accumulate(deviations.begin(), deviations.end(), 0.0) /
                            static_cast<double>(deviations.size());
        for (std::size_t band = 0; band < deviations.size(); ++band) {
            EXPECT_NEAR(deviations[band], mean, row.tolerance)
                << "band " << 31.5 * std::pow(2, band) << " Hz of colour "
                << static_cast<int>(row.colour);
        }
    }
}

TEST(Noise, WhitesNeighboursAreUncorrelated) {
    const MeasurementSettings settings = Noise(NoiseColour::White, "10", 1);
    const std::vector<double> samples = ChannelOf(Render(settings).bytes, settings.layout, 0);
    // This is the product sum at lag 0, so dividing by it turns the sums below into correlations
    // between -1 and 1.
    const double power = std::inner_product(samples.begin(), samples.end(), samples.begin(), 0.0);
    for (std::size_t lag = 1; lag <= 3; ++lag) {
        const double product =
            std::inner_product(samples.begin() + static_cast<std::ptrdiff_t>(lag), samples.end(),
                               samples.begin(), 0.0);
        // 480000 samples: the correlation of independent ones has a spread of 0.0014.
        EXPECT_LT(std::fabs(product / power), 0.01) << lag;
    }
}

} // namespace
} // namespace kelvaro::ideal
