// SPDX-License-Identifier: GPL-3.0-or-later
#include "PcmFile.h"

#include "base/FileWriter.h"

namespace kelvaro {

// Passes the stream's bytes as the only piece, so no header precedes them.
void SavePcmFile(const std::string& path, const SignalStream& stream) {
    ReplaceFile(path, {stream.Bytes()});
}

} // namespace kelvaro
