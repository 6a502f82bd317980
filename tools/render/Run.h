// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Sound.h"

namespace kelvaro::render {

// One run of kelvaro-render on its arguments: the options read, the devices listed, the signal
// rendered, written and played, every error reported on standard error. Returns the exit status.
// `openSound` is called only for --play and --list-devices, before anything else is done.
int Run(int argc, char** argv, const OpenSound& openSound);

} // namespace kelvaro::render
