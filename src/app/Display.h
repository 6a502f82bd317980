// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <memory>

namespace kelvaro::app {

// Makes the program's QApplication on the display that Qt's platform chooses (DISPLAY for X,
// WAYLAND_DISPLAY, QT_QPA_PLATFORM, "-platform", "-display").
//
// Qt ends the process with abort() when its platform cannot start: no display is set, or the
// one named refuses the connection. Its fatal message is caught here instead: the program then
// prints one line on standard error, "kelvaro: no display could be opened" with the display it
// tried, and exits with status 1 (_exit: nothing of the half-made application runs down).
// Whatever platform is chosen, this is the failure Qt itself reports, so no display is opened
// twice and offscreen or other platforms start as before.
//
// Qt's other messages while the platform starts (the plugin's warnings before that fatal one)
// are held and passed on, in order, once the application exists, so a failure is one line.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

} // namespace kelvaro::app
