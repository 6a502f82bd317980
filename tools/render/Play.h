// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Options.h"

#include <cstdint>
#include <ostream>
#include <span>

namespace kelvaro::render {

// Writes one line per sound device: its id and its name.
void ListDevices(std::ostream& out);

// Plays the signal (little-endian, interleaved, in the layout of the options) on the device of
// the options, in its own format, as the window does: endless with --loop (until SIGINT or
// SIGTERM, which reset and close the device), else a tone's one-second block (`toneBlock`)
// `Duration` times and any other signal once. An empty signal opens no device. Raises
// SoundDeviceError when the device cannot be opened or started, and when it fails while
// playing; RangeError for a signal beyond the 4 GiB that a device's block holds.
void Play(std::span<const std::uint8_t> signal, const Options& options, bool toneBlock);

} // namespace kelvaro::render
