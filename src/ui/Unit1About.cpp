// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu of the main window.
#include "ui/Application.h"
#include "ui/Texts.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/toolkit/MessageBox.h"

#include <QEvent>

namespace kelvaro::ui {

void TGenerator::About1Click() {
    // Modeless, yet the main window takes no input until the box closes. The box belongs to
    // this window, which disables it too; as a window of its own it is enabled again.
    setEnabled(false);
    AboutBox->setEnabled(true);
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}

void TGenerator::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A click on this window while the box is open activates it (Qt asks for that itself); the
    // keys belong to the box, as to any modal dialog.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && AboutBox != nullptr &&
        AboutBox->isVisible()) {
        AboutBox->activateWindow();
    }
}

void TGenerator::Help1Click() {
    ShowMessage(Texts::Help());
}

} // namespace kelvaro::ui
