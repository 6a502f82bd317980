// SPDX-License-Identifier: GPL-3.0-or-later
#include "InOutError.h"

#include "base/InputFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace kelvaro {

// Turns errno values into a small set of message texts; a number without a text of its own is
// shown as it is, so 5 gives "I/O error 5". ForFile looks at the path before choosing, and
// ForReadFailure sends only failed opens through it.
InOutError InOutError::FromSystemError(int error) {
    switch (error) {
    case ENOENT:
        return InOutError("File not found");
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return InOutError("Invalid filename");
    case EMFILE:
    case ENFILE:
        return InOutError("Too many open files");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return InOutError("File access denied");
    default:
        return InOutError("I/O error " + std::to_string(error));
    }
}

InOutError InOutError::ForFile(const std::string& path, int error) {
    const std::size_t slash = path.rfind('/');
    struct stat folder {};
    // ENOENT comes for a missing file and for a missing folder alike, so stat tells them apart.
    // Paths without a slash, or with only the leading one, have no folder name to check.
    if (error == ENOENT && slash != std::string::npos && slash != 0 &&
        ::stat(path.substr(0, slash).c_str(), &folder) != 0) {
        return FromSystemError(ENOTDIR);
    }
    return FromSystemError(error);
}

InOutError InOutError::ForReadFailure(const std::string& path, const FileReadFailure& failure) {
    return failure.stage == FileReadFailure::Stage::Open ? ForFile(path, failure.error)
                                                         : FromSystemError(failure.error);
}

InOutError InOutError::InvalidNumericInput() {
    return InOutError("Invalid numeric input");
}

} // namespace kelvaro
