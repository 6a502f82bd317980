// SPDX-License-Identifier: GPL-3.0-or-later
// The input rules of the main window: how edits, spinners and the semitone buttons correct their
// texts, move the frequency slider, and restart or stop a playing tone; the frequency slider window
// shown and hidden by its menu item and the pages.
#include "signal/numeric/Conversions.h"
#include "signal/numeric/FrequencyScale.h"
#include "signal/numeric/Semitone.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/toolkit/MenuItem.h"
#include "ui/toolkit/TrackBar.h"
#include "ui/toolkit/UpDown.h"

#include <QAction>
#include <algorithm>

namespace kelvaro::ui {
namespace {

// fEdit's frequencies that move the slider and keep a tone playing: 21 to 21999 Hz.
constexpr std::int32_t kLowestRetuned = 21;
constexpr std::int32_t kHighestRetuned = 21999;

// What leaving an edit writes back.
constexpr std::int32_t kLowestFrequencyText = 10;
constexpr std::int32_t kHighestFrequencyText = 22000;
constexpr std::int32_t kLowestLevelText = -100;
constexpr std::int32_t kHighestLevelText = 0;

std::int32_t LenientValue(const Edit* edit) {
    return LenientInteger(edit->text().toStdString());
}

} // namespace

void TGenerator::BindInputHandlers() {
    auto change = [this] { fEditChange(); };
    auto click = [this] { fInitClick(); };
    fEdit->OnChange = change;
    fEdit->OnClick = click;
    fEdit->OnExit = [this] { fEditExit(); };
    for (Edit* edit : {fInit, fFinal, Duration}) {
        edit->OnChange = change;
        edit->OnClick = click;
        edit->OnExit = change;
    }
    Amplitude->OnChange = change;
    Amplitude->OnClick = click;
    Amplitude->OnExit = [this] { AmplitudeExit(); };
    UpDown1->OnChanging = [this](bool& allowChange) { UpDown1Changing(allowChange); };
    // The step's new level comes after the tone that UpDown1Changing restarted at the old one.
    UpDown1->RunInTurn = [this](std::vector<std::function<void()>> parts) {
        RunInTurn(std::move(parts));
    };
    WaveForm->OnChange = change;
    WaveDevice->OnChange = change;
    Loop->OnClick = change;
    Button2->OnClick = [this] { Button2Click(); };
    Button1->OnClick = [this] { Button1Click(); };
    SignalType->OnChange = [this] { SignalTypeChange(); };
    BindMenuClick(FreqSlider1, [this] { FreqSlider1Click(); });
}

void TGenerator::RestartTone() {
    StopTone();
    Playing = false;
    OnButtonClick();
}

void TGenerator::fEditChange() {
    const std::int32_t frequency = LenientValue(fEdit);
    if (frequency >= kLowestRetuned && frequency <= kHighestRetuned) {
        FreqPopup->FreqSlider->SetPosition(SliderPosition(frequency));
        if (Playing) {
            RestartTone();
        }
    } else if (Playing) {
        StopTone();
        Playing = false;
    }
}

void TGenerator::fEditExit() {
    const std::int32_t frequency =
        std::max(std::min(LenientValue(fEdit), kHighestFrequencyText), kLowestFrequencyText);
    RunInTurn({[this, frequency] { fEdit->setText(QString::number(frequency)); },
               [this] {
                   if (Playing) {
                       OnButtonClick();
                   }
               }});
}

void TGenerator::AmplitudeExit() {
    const std::int32_t level =
        std::max(std::min(LenientValue(Amplitude), kHighestLevelText), kLowestLevelText);
    Amplitude->setText(QString::number(level));
}

void TGenerator::UpDown1Changing(bool& allowChange) {
    // The restarted tone still has the old level: the spinner writes the new one afterwards.
    if (Playing && allowChange) {
        RestartTone();
    }
}

void TGenerator::fInitClick() {
    if (Playing) {
        OnButtonClick();
    }
}

void TGenerator::Button2Click() {
    StepSemitone(SemitoneDirection::Up);
}

void TGenerator::Button1Click() {
    StepSemitone(SemitoneDirection::Down);
}

void TGenerator::FreqSlider1Click() {
    FreqSlider1->setChecked(!FreqSlider1->isChecked());
    if (FreqSlider1->isChecked()) {
        FreqPopup->show();
        FreqPopup->raise();
    } else {
        FreqPopup->hide();
    }
    SignalType->SetActivePage(SignalType->indexOf(Constant));
}

void TGenerator::SignalTypeChange() {
    if (SignalType->currentWidget() == Constant && FreqSlider1->isChecked()) {
        FreqPopup->show();
    } else {
        FreqPopup->hide();
    }
}

void TGenerator::StepSemitone(SemitoneDirection direction) {
    if (const auto text = SemitoneStep(fEdit->text().toStdString(), direction)) {
        fEdit->setText(QString::fromStdString(*text));
    }
}

} // namespace kelvaro::ui
