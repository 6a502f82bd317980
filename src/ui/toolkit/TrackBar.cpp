// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/TrackBar.h"

#include "ui/toolkit/Dispatch.h"

namespace kelvaro::ui {

// Joins two slider signals to OnChange: valueChanged, unless SetPosition has raised the flag, and
// sliderReleased without a condition. A drag to 7 thus reports 7 on the way and again at its end.
TrackBar::TrackBar(QWidget* parent, int min, int max, int position)
    : QSlider(Qt::Horizontal, parent) {
    // The range goes first, since the slider clamps a value to the range it has at that moment.
    setRange(min, max);
    setValue(position);
    auto run = [this] {
        if (OnChange) {
            Dispatch(OnChange);
        }
    };
    connect(this, &QSlider::valueChanged, this, [this, run] {
        if (!changingFromCode_) {
            run();
        }
    });
    connect(this, &QSlider::sliderReleased, this, run);
}

void TrackBar::SetPosition(int position) {
    // valueChanged is sent inside setValue, so the flag has to cover the call.
    changingFromCode_ = true;
    setValue(position);
    changingFromCode_ = false;
}

} // namespace kelvaro::ui
