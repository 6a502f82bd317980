// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One whole buffer of the synthesis, as the tables of the buffer tests name it.

#include "signal/numeric/ToneRequest.h"
#include "signal/numeric/Waveform.h"

#include <cstdint>
#include <ostream>

namespace kelvaro {

struct BufferCase {
    const char* name;
    Waveform wave;
    std::int32_t seconds; // 0: a constant tone of one second
    std::int32_t start;
    std::int32_t end;
    const char* level;
};

inline void PrintTo(const BufferCase& c, std::ostream* out) {
    *out << c.name;
}

inline ToneRequest RequestOf(const BufferCase& c) {
    ToneRequest request;
    request.SampleCount = (c.seconds == 0 ? 1 : c.seconds) * kSampleRate;
    request.StartFrequency = c.start;
    request.FrequencySpan = c.seconds == 0 ? 0 : c.end - c.start;
    request.LinearAmplitude = LinearAmplitudeOf(c.level);
    request.WaveIndex = IndexOf(c.wave);
    return request;
}

} // namespace kelvaro
