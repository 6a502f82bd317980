// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/toolkit/Layout.h"

#include <QWidget>

class QLabel;

namespace kelvaro::ui {

class Button;

// The progress window of a script run: a fixed dialog frame with no caption buttons, showing the
// line being run, with Cancel and Next.
class TScriptPopup : public QWidget {
public:
    TScriptPopup();

    // Cancel: stops the tone and hides the window, which ends the run after the current step.
    void Button1Click();
    // Next: stops the tone, or ends the delay that is running.
    void Button2Click();

    Button* Button1;
    Button* Button2;
    QLabel* Label1;

protected:
    void showEvent(QShowEvent* event) override;
    // The window asks for no close box, yet a window manager may close it all the same: that
    // is Cancel, so that the run does not go on with nothing on the screen.
    void closeEvent(QCloseEvent* event) override;

private:
    Layout layout_;
};

} // namespace kelvaro::ui
