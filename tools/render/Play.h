#pragma once

#include "Options.h"
#include "signal/stream/SignalStream.h"

#include <ostream>

namespace kelvaro::render {

// Writes one line per sound device: its id and its name.
void ListDevices(std::ostream& out);

// Plays the signal on the device of the options, as the window does: endless with --loop
// (until SIGINT or SIGTERM, which reset and close the device), else a tone `Duration` times and
// a sweep once. An empty signal opens no device. Raises SoundDeviceError when the device cannot
// be opened or started, and when it fails while playing.
void Play(const SignalStream& stream, const Options& options);

} // namespace kelvaro::render
