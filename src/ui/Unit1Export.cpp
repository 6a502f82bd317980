// File > Save Tone As: the signal of the current settings as a headerless PCM file.
#include "Unit1.h"
#include "signal/formats/PcmFile.h"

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
        SavePcmFile(SaveDialog1.FileName.toStdString(), *SignalStream);
    }
}

} // namespace kelvaro::ui
