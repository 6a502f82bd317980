// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetFile.h"

#include "InOutError.h"
#include "TextFile.h"
#include "base/AtomicFile.h"
#include "base/Bytes.h"

#include <optional>
#include <utility>

namespace kelvaro {

namespace {

// Writes and reads presets as a fixed sequence of lines without names, so FormatPresetFile and
// ReadPreset must keep the same field order. ParsePresetFile and LoadPresetFile differ only in
// where their TextReader gets its bytes; both leave the parsing to ReadPreset.
constexpr std::string_view kLineEnd = "\r\n";

// A text field; a line longer than any field could be is no preset's.
std::string ReadField(TextReader& reader) {
    std::optional<std::string> line = reader.ReadLine();
    // Nothing comes back only for a line over the bound; past the end the line is an empty text.
    if (!line) {
        throw InOutError::InvalidNumericInput();
    }
    return std::move(*line);
}

// An integer field and the rest of its line.
std::int32_t ReadIntegerLine(TextReader& reader) {
    const std::int32_t value = reader.ReadInteger();
    // ReadInteger stops right after the number, so for "2" and CR LF the line end is still ahead.
    // Without this skip the next text field would read as empty.
    if (!reader.SkipLine()) {
        throw InOutError::InvalidNumericInput();
    }
    return value;
}

// Reads the four slots' lines, and nothing past them.
Memories ReadPreset(TextReader& reader) {
    Memories memories;
    for (MemoryRecord& slot : memories) {
        slot.StartFreqText = ReadField(reader);
        slot.EndFreqText = ReadField(reader);
        slot.DurationText = ReadField(reader);
        slot.AmplitudeText = ReadField(reader);
        slot.WaveFormIndex = ReadIntegerLine(reader);
        // Any number other than 0 turns the loop on, not just the -1 that is written.
        slot.LoopFlag = ReadIntegerLine(reader) != 0;
    }
    return memories;
}

} // namespace

std::string FormatPresetFile(const Memories& memories) {
    std::string text;
    for (const MemoryRecord& slot : memories) {
        for (const std::string& line :
             {slot.StartFreqText, slot.EndFreqText, slot.DurationText, slot.AmplitudeText,
              std::to_string(slot.WaveFormIndex), std::string(slot.LoopFlag ? "-1" : "0")}) {
            text += line;
            text += kLineEnd;
        }
    }
    return text;
}

Memories ParsePresetFile(std::string_view bytes) {
    TextReader reader(bytes);
    return ReadPreset(reader);
}

void SavePresetFile(const std::string& path, const Memories& memories) {
    const std::string text = FormatPresetFile(memories);
    try {
        WriteFileAtomically(path, {BytesOfText(text)});
    } catch (const FileWriteFailure& failure) {
        // ForFile rather than FromSystemError, so that saving into a missing folder reports a bad
        // filename.
        throw InOutError::ForFile(path, failure.error);
    }
}

Memories LoadPresetFile(const std::string& path) {
    TextReader reader = OpenTextFile(path);
    // The file is read during this call, and read failures already arrive as InOutError from the
    // reader's source.
    return ReadPreset(reader);
}

} // namespace kelvaro
