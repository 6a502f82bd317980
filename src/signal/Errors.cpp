#include "Errors.h"

namespace kelvaro {

ConvertError::ConvertError(const std::string& text)
    : ValueError("'" + text + "' is not a valid integer value") {}

FloatOverflowError::FloatOverflowError() : ValueError("Floating point overflow") {}

InvalidOperationError::InvalidOperationError() : ValueError("Invalid floating point operation") {}

StreamError::StreamError() : Error("Out of memory while expanding memory stream") {}

FileCreateError::FileCreateError(const std::string& fileName)
    : FileError("Cannot create file " + fileName) {}

StreamWriteError::StreamWriteError() : FileError("Stream write error") {}

SoundDeviceError::SoundDeviceError(const std::string& deviceName, const std::string& reason)
    : Error("Cannot open the sound device \"" + deviceName + "\": " + reason), reason_(reason) {}

} // namespace kelvaro
