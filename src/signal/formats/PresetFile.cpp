/*
 * Converts the memory slots to and from the preset text. Parsing from memory and loading from disk
 * share ReadPreset, so both follow the same line rules, and the save and load functions turn file
 * failures into InOutError. The field order in FormatPresetFile and ReadPreset must stay the same,
 * since lines carry no names.
 */
#include "PresetFile.h"

#include "InOutError.h"
#include "TextFile.h"
#include "base/AtomicFile.h"
#include "base/Bytes.h"
#include "base/InputFile.h"

namespace kelvaro {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Reads the four slots' lines, and nothing past them.
Memories ReadPreset(TextReader& reader) {
    Memories memories;
    for (MemoryRecord& slot : memories) {
        slot.StartFreqText = reader.ReadLine();
        slot.EndFreqText = reader.ReadLine();
        slot.DurationText = reader.ReadLine();
        slot.AmplitudeText = reader.ReadLine();
        slot.WaveFormIndex = reader.ReadInteger();
        reader.SkipLine();
        slot.LoopFlag = reader.ReadInteger() != 0;
        // ReadInteger leaves the line end unread; without this skip the next slot's first text
        // would read as empty.
        reader.SkipLine();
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
        throw InOutError::ForFile(path, failure.error);
    }
}

Memories LoadPresetFile(const std::string& path) {
    try {
        InputFile file(path);
        // The reader calls this while ReadPreset runs, so a read failure surfaces there and both
        // must stay inside the try. An InOutError for a bad integer passes through unchanged.
        TextReader reader([&](char* into, std::size_t size) { return file.Read(into, size); });
        return ReadPreset(reader);
    } catch (const FileReadFailure& failure) {
        throw InOutError::ForReadFailure(path, failure);
    }
}

} // namespace kelvaro
