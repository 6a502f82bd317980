// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace kelvaro::app {

// The program from start-up to the end of its message loop, on the running QApplication: the
// application object with its title, the four windows, then `handleCommandLine` (after the
// windows exist, before any is shown), then the message loop. Returns the loop's exit code.
// An error that escapes before the loop runs is shown in a box captioned "Application Error",
// and the result is 1.
int RunProgram(const std::function<void()>& handleCommandLine);

} // namespace kelvaro::app
