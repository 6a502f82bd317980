// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/toolkit/Layout.h"

#include <QWidget>

class QLabel;

namespace kelvaro::ui {

class TrackBar;

// The frequency slider window: a long, low tool window at its layout position whose track bar
// sets the steady-tone frequency on a logarithmic scale from 20 Hz to 20 kHz.
class TFreqPopup : public QWidget {
public:
    TFreqPopup();

    // Writes the frequency of the slider's position into the main window's fEdit.
    void FreqSliderChange();
    // The user has closed the window: the menu's check mark follows.
    void FormClose();

    TrackBar* FreqSlider;
    QLabel* Label2;            // "20"
    QLabel* Label1;            // "200"
    QLabel* TwoKilohertzLabel; // the unnamed "2k"
    QLabel* Label3;            // "20k"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Layout layout_;
};

} // namespace kelvaro::ui
