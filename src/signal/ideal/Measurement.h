// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The measurement signals: the window's tones and linear sweeps at any rate, depth and channel
// layout, exponential sweeps, noise and fades.
//
// Exactness. At 44100 Hz, 16-bit signed, one channel and no fade, a tone or a linear sweep is
// the window's own signal, byte for byte (SynthesizeTone). Every other deterministic signal is
// the ideal one correctly rounded: each sample is the integer nearest to A x (the waveform's
// exact value), A = FS x 10^(level / 20) with FS = 2^(bits - 1) - 1 for signed samples and 1.0
// for float, times the fade's factor; for float samples it is the float nearest to that value,
// within one unit in the last place. Tones and linear sweeps keep the window's numbering of
// samples (the first sample is number 1, its phase one step past zero) and its phase law with
// 1/44100 replaced by 1/rate; the exponential sweep numbers its samples from 0.
//
// Noise is not exact but seeded: the same settings and seed give the same bytes on every run.
// Its level is the RMS level in dB relative to full scale, of the noise before its fades.
//
// A fade multiplies sample n of the first M = round(fadeMilliseconds x rate / 1000) by
// (1 - cos(pi n / M)) / 2, and sample N - 1 - n of the last M by the same factor (both where
// they overlap).
//
// Samples whose ideal value lies beyond full scale (levels above 0 dB) are clipped to it and
// counted (those that lie beyond it by more than the error bound of their value, which a
// sample at exactly full scale does not). Render raises the errors of the window's synthesis
// (ConvertError, FloatOverflowError, RangeError), and RangeError for a layout or a setting outside
// the ranges below.

#include "signal/numeric/ToneRequest.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kelvaro::ideal {

enum class Encoding { Signed, Float };
// Which channel carries the signal; the other one, if any, is digital silence.
enum class Carrier { Both, Left, Right };
enum class SweepShape { Linear, Log };
enum class NoiseColour { White, Pink, Brown };

// The noise's seed when none is given.
inline constexpr std::uint64_t kDefaultNoiseSeed = 1;

inline constexpr std::uint32_t kLowestRate = 8000;
inline constexpr std::uint32_t kHighestRate = 384000;

// Rate kLowestRate ... kHighestRate; bits 16, 24 or 32, Float only with 32; channels 1 or 2,
// Left and Right only with 2.
struct PcmLayout {
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    Encoding encoding = Encoding::Signed;
    std::uint16_t channels = 1;
    Carrier carrier = Carrier::Both;
};

struct MeasurementSettings {
    ToneSettings texts; // the window's texts
    SweepShape sweep = SweepShape::Linear;
    std::optional<NoiseColour> noise; // set: noise of Duration seconds instead of the tone
    std::uint64_t seed = kDefaultNoiseSeed;
    double fadeMilliseconds = 0; // raised-cosine fade-in and fade-out, each this long
    bool block = false;          // a tone: its one-second block only; else a tone lasts its
                                 // Duration (the block Duration times)
    PcmLayout layout;
};

// Where the signal's bytes go as they are computed. A file needs only the pieces, each in a small
// buffer of the thread that computed it: no room for the whole signal, nothing copied twice.
struct SignalSink {
    // Whether RenderedSignal::bytes holds the whole signal, the pieces computed in place there.
    bool keep = true;
    // Told the signal's size in bytes before any piece, if set.
    std::function<void(std::uint64_t size)> sizeKnown;
    // Told of each piece as soon as it is computed, on the thread that computed it: its offset
    // from the signal's first byte and its bytes, in whole frames. Pieces come nearly in order,
    // from several threads at once; an error raised here ends the render as one of its own would.
    std::function<void(std::uint64_t offset, std::span<const std::uint8_t> bytes)> ready;
};

struct RenderedSignal {
    std::vector<std::uint8_t> bytes;  // little-endian, interleaved; empty unless kept
    std::uint64_t size = 0;           // the signal's bytes
    std::uint64_t clippedSamples = 0; // samples whose ideal value lay beyond full scale
};

RenderedSignal Render(const MeasurementSettings& settings, const SignalSink& sink = {});

// The RIFF/WAVE header of `dataBytes` of samples in this layout: WAVE_FORMAT_PCM for signed
// samples (WAVE_FORMAT_EXTENSIBLE for more than 16 bits or more than 2 channels), IEEE float
// (3, with its fact chunk) for float. Raises RangeError for data that a RIFF file cannot hold.
std::vector<std::uint8_t> WavHeader(const PcmLayout& layout, std::uint64_t dataBytes);

} // namespace kelvaro::ideal
