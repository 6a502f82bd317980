// SPDX-License-Identifier: GPL-3.0-or-later
// File > Save Tone As: the signal of the current settings as a headerless PCM file.
#include "signal/formats/PcmFile.h"
#include "ui/Unit1.h"
#include "ui/toolkit/Bytes.h"

namespace kelvaro::ui {

void TGenerator::SaveWaveFile1Click() {
    StopTone();
    SignalStream = std::make_unique<kelvaro::SignalStream>();
    // The stream goes in every case, also when the generation or the file fails.
    struct ReleaseStream {
        std::unique_ptr<kelvaro::SignalStream>& stream;
        ~ReleaseStream() { stream.reset(); }
    } release{SignalStream};
    GenerateSignal();
    if (SaveDialog1.Execute()) {
        SavePcmFile(FileNameBytes(SaveDialog1.FileName), *SignalStream);
    }
}

} // namespace kelvaro::ui
