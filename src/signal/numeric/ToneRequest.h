// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Float48.h"
#include "Units.h"
#include "Waveform.h"

#include <cstdint>
#include <string>

namespace kelvaro {

// What the synthesis needs to compute a buffer.
struct ToneRequest {
    Samples SampleCount = 0;      // N
    Hertz StartFrequency = 0;     // f0
    Hertz FrequencySpan = 0;      // f1 - f0; 0 for a constant tone
    Float48 LinearAmplitude;      // 1 = full scale
    WaveformIndex WaveIndex = -1; // no samples unless it names a Waveform
};

// The settings as the window holds them: the texts of its controls, read each time.
struct ToneSettings {
    bool ConstantMode = true;
    std::string Frequency = "1000";       // the constant tone's frequency
    std::string InitFrequency = "100";    // the sweep's start frequency
    std::string FinalFrequency = "10000"; // the sweep's end frequency
    std::string Duration = "3";           // seconds of a sweep
    std::string Level = "0";              // dB
    WaveformIndex WaveIndex = 0;
};

// A constant tone is always one second long; playback repeats it.
constexpr Samples kSampleRate = 44100;

// Converts the settings in a fixed order: the level first (never fails on its text, but may
// overflow), then the texts of the mode in use, strictly. Only the texts of that mode are looked
// at. Raises ConvertError, FloatOverflowError, or RangeError for a duration or a frequency span
// that a buffer cannot hold.
ToneRequest ReadToneRequest(const ToneSettings& settings);

// 10 ^ (level / 20), through the two Float48 stores of the level and of the result.
Float48 LinearAmplitudeOf(std::string_view levelText);

} // namespace kelvaro
