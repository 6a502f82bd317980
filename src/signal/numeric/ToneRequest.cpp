// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneRequest.h"

#include "Conversions.h"
#include "ValueErrors.h"

#include <cmath>
#include <limits>

namespace kelvaro {

namespace {

// 0.05 as the nearest extended value: the level divided by 20.
constexpr long double kDecibelsToExponent = 0xc.ccccccccccccccdp-8L;

// Callers compute in 64 bits, where their results cannot wrap, and check here before narrowing.
bool FitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

Float48 LinearAmplitudeOf(std::string_view levelText) {
    const Float48 level(LenientDecimal(levelText));
    // A level of -20 gives the exponent -1 and an amplitude of about 0.1; a text without digits
    // reads as 0 dB and gives 1.
    const long double exponent = level.ToExtended() * kDecibelsToExponent;
    return Float48(powl(10.0L, exponent));
}

ToneRequest ReadToneRequest(const ToneSettings& settings) {
    ToneRequest request;
    request.LinearAmplitude = LinearAmplitudeOf(settings.Level);
    std::int32_t finalFrequency = 0;
    if (settings.ConstantMode) {
        request.SampleCount = kSampleRate;
        request.StartFrequency = StrictInteger(settings.Frequency);
        // The same text gives both ends, so the span below is 0 and its check cannot fail.
        finalFrequency = StrictInteger(settings.Frequency);
    } else {
        // 48695 seconds give 2147449500 samples, which fit; 48696 give 2147493600, beyond
        // 2147483647. A negative duration whose product fits passes as a negative count.
        const std::int64_t samples = std::int64_t{StrictInteger(settings.Duration)} * kSampleRate;
        if (!FitsInt32(samples)) {
            throw RangeError("Duration '" + settings.Duration +
                             "' is out of range: a sweep lasts at most 48695 seconds");
        }
        request.SampleCount = static_cast<std::int32_t>(samples);
        request.StartFrequency = StrictInteger(settings.InitFrequency);
        finalFrequency = StrictInteger(settings.FinalFrequency);
    }
    // Widened before subtracting: from 2000000000 to -2000000000 the span is -4000000000, which 32
    // bits cannot hold.
    const std::int64_t span = std::int64_t{finalFrequency} - request.StartFrequency;
    if (!FitsInt32(span)) {
        throw RangeError("Frequencies '" + settings.InitFrequency + "' and '" +
                         settings.FinalFrequency + "' are too far apart for a sweep");
    }
    request.FrequencySpan = static_cast<std::int32_t>(span);
    // Copied as it is, so an index that names no waveform travels on in the request.
    request.WaveIndex = settings.WaveIndex;
    return request;
}

} // namespace kelvaro
