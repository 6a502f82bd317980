// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kelvaro::ui {

// Centres the frame and not just the client area: frameGeometry includes the borders once they are
// known, and move takes the frame's top left corner.
void CentreOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace kelvaro::ui
