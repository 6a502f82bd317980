/*
 * Builds the message text of each error when it is constructed, so a caller that catches one needs
 * no further context. System error codes become a few fixed texts in FromSystemError, and ForFile
 * first uses the path to tell a missing file from a missing folder.
 */
#include "Errors.h"

#include <cerrno>
#include <sys/stat.h>

namespace kelvaro {

ConvertError::ConvertError(const std::string& text)
    : ValueError("'" + text + "' is not a valid integer value") {}

FloatOverflowError::FloatOverflowError() : ValueError("Floating point overflow") {}

InvalidOperationError::InvalidOperationError() : ValueError("Invalid floating point operation") {}

StreamError::StreamError() : Error("Out of memory while expanding memory stream") {}

FileCreateError::FileCreateError(const std::string& fileName)
    : FileError("Cannot create file " + fileName) {}

FileCreateError::FileCreateError(const std::string& fileName, const std::string& reason)
    : FileError("Cannot create file " + fileName + ": " + reason) {}

StreamWriteError::StreamWriteError() : FileError("Stream write error") {}

SoundDeviceError::SoundDeviceError(const std::string& deviceName, const std::string& reason)
    : Error("Cannot open the sound device \"" + deviceName + "\": " + reason), reason_(reason) {}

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
        // An unlisted code keeps its number in the text, so 5 gives "I/O error 5".
        return InOutError("I/O error " + std::to_string(error));
    }
}

InOutError InOutError::ForFile(const std::string& path, int error) {
    const std::size_t slash = path.rfind('/');
    struct stat folder {};
    // ENOENT alone doesn't say which part of the path is missing, so the parent is checked:
    // "a/b.wav" without folder "a" reports "Invalid filename", not "File not found". "/b.wav" is
    // excluded because its parent would be cut to an empty string, on which stat fails.
    if (error == ENOENT && slash != std::string::npos && slash != 0 &&
        ::stat(path.substr(0, slash).c_str(), &folder) != 0) {
        return FromSystemError(ENOTDIR);
    }
    return FromSystemError(error);
}

InOutError InOutError::InvalidNumericInput() {
    return InOutError("Invalid numeric input");
}

RegistryError::RegistryError(const std::string& valueName)
    : Error("Failed to set data for '" + valueName + "'") {}

} // namespace kelvaro
