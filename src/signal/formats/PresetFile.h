// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "signal/numeric/Waveform.h"

#include <array>
#include <cstdint>
#include <string>

namespace kelvaro {

// One memory slot: a complete set of sweep settings, the texts exactly as the edits hold them.
struct MemoryRecord {
    std::string StartFreqText;
    std::string EndFreqText;
    std::string DurationText;
    std::string AmplitudeText;
    WaveformIndex WaveFormIndex = 0; // -1: no waveform selected
    bool LoopFlag = false;

    bool operator==(const MemoryRecord&) const = default;
};

using Memories = std::array<MemoryRecord, 4>;

// The preset file: six lines per slot, slots 1 to 4, each line ending in CR LF; the waveform
// index in decimal, the loop flag as -1 (true) or 0.
std::string FormatPresetFile(const Memories& memories);

// Reads the four slots; a file that is too short gives empty texts, index 0 and loop off for
// what is missing. Raises InOutError "Invalid numeric input" for an integer line that does not
// convert, and for any line of the slots longer than kLongestTextLine (TextFile.h): a field
// that long is no setting of the window's, and is not read on to its end.
Memories ParsePresetFile(std::string_view bytes);

// Replaces the file atomically. Raises InOutError.
void SavePresetFile(const std::string& path, const Memories& memories);

// All or nothing: the four slots are read and checked completely before anything is returned.
// The file is read only as far as the end of the slots' last line, so a long file costs no more
// than its first lines; what follows them is never looked at. Raises InOutError.
Memories LoadPresetFile(const std::string& path);

} // namespace kelvaro
