// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency slider window.
#include "ui/Unit3.h"

#include "signal/numeric/FrequencyScale.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/toolkit/Dispatch.h"
#include "ui/toolkit/TrackBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <algorithm>
#include <cmath>

namespace kelvaro::ui {
namespace {

QLabel* MakeLabel(QWidget* parent, const Layout& layout, const char* caption, QRect place,
                  Qt::Alignment alignment) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setAlignment(alignment | Qt::AlignTop);
    layout.Place(label, place.x(), place.y(), place.width(), place.height());
    return label;
}

} // namespace

TFreqPopup::TFreqPopup()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FreqPopup"));
    setWindowTitle(QStringLiteral("Frequency"));
    setFont(layout_.Font(Layout::kWindowFontPixels));
    setFixedSize(layout_.Scaled(985), layout_.Scaled(55));
    move(layout_.Scaled(203), layout_.Scaled(392));

    FreqSlider = new TrackBar(this, kSliderMinimum, kSliderMaximum, kSliderMinimum);
    FreqSlider->setSingleStep(1);
    FreqSlider->setPageStep(2);
    FreqSlider->setTickInterval(25);
    FreqSlider->setTickPosition(QSlider::TicksBelow);
    FreqSlider->setFocusPolicy(Qt::StrongFocus);
    layout_.Place(FreqSlider, -10, 0, 985, 41);
    FreqSlider->OnChange = [this] { FreqSliderChange(); };
    // A screen reader reads the frequency that the position sets, as the window's caption says;
    // a frequency it asks for beyond the scale's ends stops at that end.
    FreqSlider->setAccessibleName(windowTitle());
    FreqSlider->SetReadOut(
        {[](int position) { return static_cast<double>(SliderFrequency(position)); },
         [](double hertz) {
             constexpr long kLowest = 1;
             constexpr long kHighest = 1'000'000;
             return SliderPosition(
                 static_cast<Hertz>(std::clamp(std::lround(hertz), kLowest, kHighest)));
         },
         QStringLiteral("Hz")});

    Label2 = MakeLabel(this, layout_, "20", {0, 39, 14, 16}, Qt::AlignLeft);
    Label1 = MakeLabel(this, layout_, "200", {315, 39, 21, 16}, Qt::AlignLeft);
    TwoKilohertzLabel = MakeLabel(this, layout_, "2k", {630, 39, 14, 16}, Qt::AlignHCenter);
    Label3 = MakeLabel(this, layout_, "20k", {955, 39, 21, 16}, Qt::AlignLeft);
}

// Tones read their frequency from fEdit, so the slider only writes that text. fEditChange then
// restarts a playing tone for 21 to 21999 and stops it otherwise: 1000 plays on, 20 falls silent.
void TFreqPopup::FreqSliderChange() {
    const std::int32_t frequency = SliderFrequency(FreqSlider->value());
    Generator->fEdit->setText(QString::number(frequency));
}

// With the item unchecked, SignalTypeChange does not bring the window back on the Constant page. A
// plain hide() sends no close event and so keeps the check mark.
void TFreqPopup::FormClose() {
    Generator->FreqSlider1->setChecked(false);
}

void TFreqPopup::closeEvent(QCloseEvent* event) {
    Dispatch([this] { FormClose(); });
    event->accept();
}

} // namespace kelvaro::ui
