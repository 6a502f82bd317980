// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileErrors.h"

namespace kelvaro {

// Builds the texts the user reads for a failed write: creation errors carry the file's name, the
// stream error names no file.
FileCreateError::FileCreateError(const std::string& fileName)
    : FileError("Cannot create file " + fileName) {}

FileCreateError::FileCreateError(const std::string& fileName, const std::string& reason)
    : FileError("Cannot create file " + fileName + ": " + reason) {}

StreamWriteError::StreamWriteError() : FileError("Stream write error") {}

} // namespace kelvaro
