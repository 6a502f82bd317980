// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace kelvaro::app {

// The start-up's handling of the command line, once the four windows exist and before any is
// shown. More than one argument shows "Parameter error" (and says so on standard error); a
// script is run; a preset file fills the memory slots. After the message and after a script the
// program ends as soon as its message loop starts, without closing the main window. An error
// from the preset file or the script leaves this function, and so ends the start-up.
void HandleCommandLine(const std::vector<std::string>& arguments);

} // namespace kelvaro::app
