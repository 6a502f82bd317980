// SPDX-License-Identifier: GPL-3.0-or-later
// The four memory slots of sweep settings: storing, recalling, and the preset files they are
// saved to and loaded from.
#include "ui/Unit1.h"
#include "ui/toolkit/Bytes.h"
#include "ui/toolkit/MenuItem.h"

#include <QAction>

namespace kelvaro::ui {

void TGenerator::BindMemoryHandlers() {
    Mem1->OnClick = [this] { Mem1Click(); };
    Mem2->OnClick = [this] { Mem2Click(); };
    Memory3->OnClick = [this] { Memory3Click(); };
    Memory4->OnClick = [this] { Memory4Click(); };
    BindMenuClick(Store, [this] { StoreClick(); });
    BindMenuClick(Store2, [this] { Store2Click(); });
    BindMenuClick(Store3, [this] { Store3Click(); });
    BindMenuClick(Store4, [this] { Store4Click(); });
    BindMenuClick(Memory11, [this] { Mem1Click(); });
    BindMenuClick(Memory21, [this] { Mem2Click(); });
    BindMenuClick(Memory31, [this] { Memory3Click(); });
    BindMenuClick(Memory41, [this] { Memory4Click(); });
    BindMenuClick(StoreMemory11, [this] { StoreClick(); });
    BindMenuClick(Recall2, [this] { Store2Click(); });
    BindMenuClick(StoreMemory31, [this] { Store3Click(); });
    BindMenuClick(StoreMemory41, [this] { Store4Click(); });
    BindMenuClick(SaveSweepSettingsAs1, [this] { SaveSweepSettingsAs1Click(); });
    BindMenuClick(LoadSweepSettings1, [this] { LoadSweepSettings1Click(); });
}

void TGenerator::StoreMemory(int slot) {
    MemoryRecord& memory = Memories.at(static_cast<std::size_t>(slot - 1));
    memory.StartFreqText = Latin1Bytes(fInit->text());
    memory.EndFreqText = Latin1Bytes(fFinal->text());
    memory.DurationText = Latin1Bytes(Duration->text());
    memory.AmplitudeText = Latin1Bytes(Amplitude->text());
    memory.WaveFormIndex = WaveForm->currentIndex();
    memory.LoopFlag = Loop->isChecked();
}

void TGenerator::RecallMemory(int slot) {
    // A copy: the change handlers that the writes run may reach the slots themselves.
    const MemoryRecord memory = Memories.at(static_cast<std::size_t>(slot - 1));
    // Each step that restarts a timed tone (a write, or leaving fEdit as its page goes) waits
    // for it before the next step.
    RunInTurn({[this] {
                   if (SignalType->currentWidget() != Sweep) {
                       SignalType->SetActivePage(SignalType->indexOf(Sweep));
                       // As when the user brings the page to the front: the slider window goes
                       // with Constant.
                       SignalTypeChange();
                   }
               },
               [this, memory] { fInit->setText(Latin1Text(memory.StartFreqText)); },
               [this, memory] { fFinal->setText(Latin1Text(memory.EndFreqText)); },
               [this, memory] { Duration->setText(Latin1Text(memory.DurationText)); },
               [this, memory] { Amplitude->setText(Latin1Text(memory.AmplitudeText)); },
               [this, memory] { WaveForm->setCurrentIndex(memory.WaveFormIndex); },
               [this, memory] { Loop->setChecked(memory.LoopFlag); }});
}

void TGenerator::Mem1Click() {
    RecallMemory(1);
}

void TGenerator::Mem2Click() {
    RecallMemory(2);
}

void TGenerator::Memory3Click() {
    RecallMemory(3);
}

void TGenerator::Memory4Click() {
    RecallMemory(4);
}

void TGenerator::StoreClick() {
    StoreMemory(1);
}

void TGenerator::Store2Click() {
    StoreMemory(2);
}

void TGenerator::Store3Click() {
    StoreMemory(3);
}

void TGenerator::Store4Click() {
    StoreMemory(4);
}

void TGenerator::SaveSweepSettingsAs1Click() {
    StopTone();
    if (SaveDialog2.Execute()) {
        kelvaro::SavePresetFile(FileNameBytes(SaveDialog2.FileName), Memories);
    }
}

void TGenerator::LoadSweepSettings1Click() {
    StopTone();
    if (OpenDialog1.Execute()) {
        LoadPresetFile(FileNameBytes(OpenDialog1.FileName));
    }
}

void TGenerator::LoadPresetFile(const std::string& path) {
    Memories = kelvaro::LoadPresetFile(path);
}

} // namespace kelvaro::ui
