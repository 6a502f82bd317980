// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "signal/stream/SignalStream.h"

#include <string>

namespace kelvaro {

// The raw PCM export: the stream's bytes and nothing else, replacing the file atomically.
// Raises as ReplaceFile.
void SavePcmFile(const std::string& path, const SignalStream& stream);

} // namespace kelvaro
