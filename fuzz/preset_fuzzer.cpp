// SPDX-License-Identifier: GPL-3.0-or-later
// The preset reader on any bytes: it either reads four slots or raises its I/O error, and what it
// read writes back to a file that reads the same slots again, byte for byte the same text.
#include "signal/Errors.h"
#include "signal/formats/PresetFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kelvaro::Memories memories;
    try {
        memories = kelvaro::ParsePresetFile(bytes);
    } catch (const kelvaro::InOutError&) {
        return 0;
    }
    // Texts end at a line end or Ctrl+Z, so none holds one and every slot survives a save.
    const std::string written = kelvaro::FormatPresetFile(memories);
    const kelvaro::Memories reread = kelvaro::ParsePresetFile(written);
    if (reread != memories || kelvaro::FormatPresetFile(reread) != written) {
        std::fputs("a saved preset file reads back different slots\n", stderr);
        std::abort();
    }
    return 0;
}
